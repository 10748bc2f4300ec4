// The two driver images. The mode tables are what GetMaxMode and SetGraphMode go by.
#include "platform/graph/driver_image.h"
#include "platform/graph/images.h"

namespace graph {

using image::ModeEntry;
using image::ModeNeeds;

// Mode 0 needs no VBE; modes 1 to 5 are the VBE 256-colour modes from 640 x 400 up.
constexpr std::array<ModeEntry, 6> kBgi256Modes = {{
    {0x013, 320, 200, ModeNeeds::Vga},
    {0x100, 640, 400, ModeNeeds::Vbe},
    {0x101, 640, 480, ModeNeeds::Vbe},
    {0x103, 800, 600, ModeNeeds::Vbe},
    {0x105, 1024, 768, ModeNeeds::Vbe},
    {0x107, 1280, 1024, ModeNeeds::Vbe},
}};

// The 16-colour planar modes from lowest to highest; an EGA reaches mode 1, a VGA mode 2.
constexpr std::array<ModeEntry, 3> kEgaVgaModes = {{
    {0x0E, 640, 200, ModeNeeds::Ega},
    {0x10, 640, 350, ModeNeeds::Ega},
    {0x12, 640, 480, ModeNeeds::Vga},
}};

constexpr auto kBgi256Image = image::BuildDriverImage(
    "BGI256", image::kDriverFormatMajor, 1, image::DriverKind::Packed256, 255, kBgi256Modes);
constexpr auto kEgaVgaImage = image::BuildDriverImage(
    "EGAVGA", image::kDriverFormatMajor, 0, image::DriverKind::Planar16, 15, kEgaVgaModes);

std::span<const uint8_t> Bgi256DriverImage() { return kBgi256Image; }
std::span<const uint8_t> EgaVgaDriverImage() { return kEgaVgaImage; }

}  // namespace graph
