#include "codec/pcx_palette.h"

#include <algorithm>

namespace pcxkit {

const std::array<uint8_t, 16 * kRgbBytes> kStandardColours = {
    0x00, 0x00, 0x00, 0x00, 0x00, 0xAA, 0x00, 0xAA, 0x00, 0x00, 0xAA, 0xAA, 0xAA, 0x00, 0x00, 0xAA,
    0x00, 0xAA, 0xAA, 0x55, 0x00, 0xAA, 0xAA, 0xAA, 0x55, 0x55, 0x55, 0x55, 0x55, 0xFF, 0x55, 0xFF,
    0x55, 0x55, 0xFF, 0xFF, 0xFF, 0x55, 0x55, 0xFF, 0x55, 0xFF, 0xFF, 0xFF, 0x55, 0xFF, 0xFF, 0xFF,
};

namespace {

constexpr int kCgaColours = 4;
// The CGA bytes, as PC Paintbrush stored them: the background colour (0 to 15) in the top four
// bits of header byte 16, the first byte of ColorMap; and in byte 19, the fourth, three switches
// of the adapter's colour select register in the top three bits.
constexpr std::size_t kCgaBackgroundByte = 0;
constexpr int kCgaBackgroundShift = 4;
constexpr uint8_t kCgaBackgroundUnused = 0x0F;
constexpr std::size_t kCgaSelectByte = 3;
constexpr uint8_t kCgaBurstOff = 0x80;   // colour burst off: the third set, cyan, red, gray
constexpr uint8_t kCgaSecondSet = 0x40;  // cyan, magenta, gray instead of green, red, brown
constexpr uint8_t kCgaBright = 0x20;     // the bright half of the standard colours
constexpr uint8_t kCgaSelectUnused = 0x1F;
constexpr int kBrightOffset = 8;

// Foreground colours 1 to 3 of each set, as standard colour numbers of the dim half.
constexpr int kCgaFirstSet[3] = {2, 4, 6};
constexpr int kCgaSecondSetColours[3] = {3, 5, 7};
constexpr int kCgaBurstOffSet[3] = {3, 4, 7};

void SetEntry(Palette& p, int i, const uint8_t* rgb) {
    std::copy(rgb, rgb + kRgbBytes, &p.rgb[static_cast<std::size_t>(i) * kRgbBytes]);
}

const uint8_t* StandardColour(int i) { return &kStandardColours[static_cast<std::size_t>(i) * 3]; }

bool AllZero(std::span<const uint8_t> bytes) {
    return std::all_of(bytes.begin(), bytes.end(), [](uint8_t b) { return b == 0; });
}

Palette FromStandardColours(int entries) {
    Palette p;
    p.source = PaletteSource::StandardColours;
    p.entries = entries;
    for (int i = 0; i < entries; ++i) {
        SetEntry(p, i, StandardColour(i));
    }
    return p;
}

Palette FromHeader(const TPcxHeader& h, int entries) {
    Palette p;
    p.source = PaletteSource::Header;
    p.entries = entries;
    std::copy(h.ColorMap, h.ColorMap + entries * kRgbBytes, p.rgb.begin());
    return p;
}

Palette BlackWhite() {
    Palette p;
    p.source = PaletteSource::BlackWhite;
    p.entries = 2;
    std::fill(p.rgb.begin() + kRgbBytes, p.rgb.begin() + 2 * kRgbBytes, 0xFF);
    return p;
}

Palette GrayRamp(int entries) {
    Palette p;
    p.source = PaletteSource::Gray;
    p.entries = entries;
    for (int i = 0; i < entries; ++i) {
        const auto level = static_cast<uint8_t>(i * 255 / (entries - 1));
        std::fill_n(p.rgb.begin() + i * kRgbBytes, kRgbBytes, level);
    }
    return p;
}

Palette CgaPalette(const TPcxHeader& h) {
    const uint8_t select = h.ColorMap[kCgaSelectByte];
    const int* set = (select & kCgaBurstOff)    ? kCgaBurstOffSet
                     : (select & kCgaSecondSet) ? kCgaSecondSetColours
                                                : kCgaFirstSet;
    const int bright = (select & kCgaBright) ? kBrightOffset : 0;
    Palette p;
    p.source = PaletteSource::Cga;
    p.entries = kCgaColours;
    SetEntry(p, 0, StandardColour(h.ColorMap[kCgaBackgroundByte] >> kCgaBackgroundShift));
    for (int i = 1; i < kCgaColours; ++i) {
        SetEntry(p, i, StandardColour(set[i - 1] + bright));
    }
    return p;
}

bool DistinctEntries(const TPcxHeader& h, int entries) {
    for (int i = 0; i < entries; ++i) {
        for (int j = i + 1; j < entries; ++j) {
            if (std::equal(h.ColorMap + i * kRgbBytes, h.ColorMap + (i + 1) * kRgbBytes,
                           h.ColorMap + j * kRgbBytes)) {
                return false;
            }
        }
    }
    return true;
}

}  // namespace

bool Palette::AllGray() const {
    for (int i = 0; i < entries; ++i) {
        const uint8_t* e = Entry(i);
        if (e[0] != e[1] || e[1] != e[2]) {
            return false;
        }
    }
    return true;
}

bool Palette::BlackThenWhite() const {
    static constexpr uint8_t kBlackWhite[2 * kRgbBytes] = {0, 0, 0, 0xFF, 0xFF, 0xFF};
    return entries == 2 && std::equal(kBlackWhite, kBlackWhite + sizeof kBlackWhite, rgb.begin());
}

// A CGA header uses only the top four bits of byte 16 and the top three of byte 19, and leaves
// the rest of ColorMap to chance, which rarely makes four different colours. A writer that
// means four colours of its own fills them in, and almost always sets one of the bits the CGA
// leaves alone. A two-bit header is read as four colours only when both are seen; everything
// else, a header of zeros included, is taken as the CGA's (the kind exists only for the CGA's
// four-colour mode).
bool HeaderIsCga(const TPcxHeader& h) {
    const bool unusedBitsSet = (h.ColorMap[kCgaBackgroundByte] & kCgaBackgroundUnused) != 0 ||
                               (h.ColorMap[kCgaSelectByte] & kCgaSelectUnused) != 0;
    return !(unusedBitsSet && DistinctEntries(h, kCgaColours));
}

// Files of the version without palette, and files whose writers left the header palette empty,
// were shown in the adapter's standard colours, except monochrome ones: those were meant as
// black ink on white paper's opposite, clear bits black and set bits white. A monochrome
// header whose two entries are the same colour would show nothing, and is read the same way.
Palette HeaderPalette(const TPcxHeader& h, const PcxKind& kind) {
    const int entries = kind.colours;
    const bool noPalette =
        h.Version == kPcxVersionWithoutPalette ||
        AllZero(std::span<const uint8_t>(h.ColorMap, static_cast<std::size_t>(entries) * 3));
    if (entries == 2) {
        return noPalette || !DistinctEntries(h, 2) ? BlackWhite() : FromHeader(h, 2);
    }
    if (kind.bits == 2 && HeaderIsCga(h)) {
        return CgaPalette(h);
    }
    return noPalette ? FromStandardColours(entries) : FromHeader(h, entries);
}

// An 8-bit picture without its trailer: PaletteInfo 2 says gray; a picture of fewer than 16
// colours can take them from the header, when the header has any; anything else has no colours
// of its own in the file, and the gray ramp is what such files (mostly scans) were meant as.
Palette PaletteWithoutTrailer(const TPcxHeader& h, int highestIndex) {
    constexpr int kHeaderEntries = 16;
    if (h.PaletteInfo.Unsigned() != kPcxPaletteInfoGray && highestIndex < kHeaderEntries &&
        !AllZero(std::span<const uint8_t>(h.ColorMap, kPcxColorMapSize))) {
        return FromHeader(h, kHeaderEntries);
    }
    return GrayRamp(kMaxPaletteEntries);
}

Palette TrailerPalette(std::span<const uint8_t, kPcxPaletteSize> trailer) {
    Palette p;
    p.source = PaletteSource::Trailer;
    p.entries = kMaxPaletteEntries;
    std::copy(trailer.begin(), trailer.end(), p.rgb.begin());
    return p;
}

}  // namespace pcxkit
