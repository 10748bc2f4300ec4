// Driver images: the header of image_format.h, then what the driver offers.
//
//   20  1 byte   kind: 1 = 256 colours, one byte per pixel; 2 = 16 colours in four bit planes
//   21  1 byte   number of modes (1 to kMaxModes)
//   22  2 bytes  highest colour number (255 or 15)
//   24  8 bytes per mode, mode 0 first:
//        +0 2 bytes  mode number: a BIOS mode (below 100h) or a VBE mode
//        +2 2 bytes  width in pixels
//        +4 2 bytes  height in pixels
//        +6 1 byte   what the adapter needs for it: 1 EGA, 2 VGA, 3 VBE listing the mode
//        +7 1 byte   0
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "platform/graph/image_format.h"

namespace graph::image {

constexpr uint8_t kDriverFormatMajor = 3;

constexpr size_t kDriverKindOffset = 20;
constexpr size_t kDriverModeCountOffset = 21;
constexpr size_t kDriverMaxColorOffset = 22;
constexpr size_t kDriverModesOffset = 24;
constexpr size_t kDriverModeEntrySize = 8;
constexpr size_t kMaxModes = 8;

enum class DriverKind : uint8_t { Packed256 = 1, Planar16 = 2 };
enum class ModeNeeds : uint8_t { Ega = 1, Vga = 2, Vbe = 3 };

struct ModeEntry {
    uint16_t number = 0;
    uint16_t width = 0;
    uint16_t height = 0;
    ModeNeeds needs = ModeNeeds::Vga;
    bool operator==(const ModeEntry&) const = default;
};

// What a checked driver image offers; a copy, so nothing points into the image.
struct DriverInfo {
    std::array<char, kNameSize + 1> name{};
    uint8_t major = 0;
    uint8_t minor = 0;
    DriverKind kind = DriverKind::Packed256;
    uint16_t maxColor = 0;
    size_t modeCount = 0;
    std::array<ModeEntry, kMaxModes> modes{};
    std::string_view Name() const { return std::string_view(name.data()); }
    bool operator==(const DriverInfo&) const = default;
};

template <size_t ModeCount>
constexpr size_t DriverImageSize() {
    return kDriverModesOffset + ModeCount * kDriverModeEntrySize;
}

template <size_t ModeCount>
constexpr std::array<uint8_t, DriverImageSize<ModeCount>()> BuildDriverImage(
    std::string_view name, uint8_t major, uint8_t minor, DriverKind kind, uint16_t maxColor,
    const std::array<ModeEntry, ModeCount>& modes) {
    static_assert(ModeCount >= 1 && ModeCount <= kMaxModes);
    std::array<uint8_t, DriverImageSize<ModeCount>()> bytes{};
    bytes[kDriverKindOffset] = static_cast<uint8_t>(kind);
    bytes[kDriverModeCountOffset] = static_cast<uint8_t>(ModeCount);
    WriteWord(bytes, kDriverMaxColorOffset, maxColor);
    for (size_t i = 0; i < ModeCount; ++i) {
        const size_t at = kDriverModesOffset + i * kDriverModeEntrySize;
        WriteWord(bytes, at, modes[i].number);
        WriteWord(bytes, at + 2, modes[i].width);
        WriteWord(bytes, at + 4, modes[i].height);
        bytes[at + 6] = static_cast<uint8_t>(modes[i].needs);
    }
    WriteHeader(bytes, kDriverMagic, name, major, minor);
    return bytes;
}

enum class ImageCheck { Ok, Malformed, BadVersion };

// Checks a whole driver image; on Ok fills info.
ImageCheck ParseDriverImage(std::span<const uint8_t> image, DriverInfo& info);

}  // namespace graph::image
