#include "codec/pcx_palette.h"

#include <algorithm>
#include <cstdlib>

namespace pcxkit {

const std::array<uint8_t, 16 * kRgbBytes> kStandardColours = {
    0x00, 0x00, 0x00, 0x00, 0x00, 0xAA, 0x00, 0xAA, 0x00, 0x00, 0xAA, 0xAA, 0xAA, 0x00, 0x00, 0xAA,
    0x00, 0xAA, 0xAA, 0x55, 0x00, 0xAA, 0xAA, 0xAA, 0x55, 0x55, 0x55, 0x55, 0x55, 0xFF, 0x55, 0xFF,
    0x55, 0x55, 0xFF, 0xFF, 0xFF, 0x55, 0x55, 0xFF, 0x55, 0xFF, 0xFF, 0xFF, 0x55, 0xFF, 0xFF, 0xFF,
};

namespace {

constexpr int kCgaColours = 4;
// The CGA bytes, as paint programs stored them: the background colour (0 to 15) in the top four
// bits of header byte 16, the first byte of ColorMap; and in byte 19, the fourth, the switches of
// the adapter's colour select register.
constexpr std::size_t kCgaBackgroundByte = 0;
constexpr int kCgaBackgroundShift = 4;
constexpr std::size_t kCgaSelectByte = 3;
// A CGA header holds nothing past byte 19: those bytes, the rest of the first four entries, are
// what tells four colours of the header's own from the CGA bytes.
constexpr std::size_t kCgaBytes = kCgaSelectByte + 1;
constexpr std::size_t kFourEntryBytes = kCgaColours * kRgbBytes;
// Byte 19 as the format is described: bit 7 turns the colour burst off (the BIOS's third set,
// cyan, red, grey), bit 6 picks cyan, magenta, grey instead of green, red, brown, and bit 5 the
// bright half of the colours; bits 4 to 0 are unused. Pictures drawn on a real CGA with a paint
// program of the time, whose colours are known, disagree with that in two places:
// - `13 13 13 a4` is a colour picture in the bright first set, `3e 3e 3e f0` one in the dim
//   second set. Both set bit 7, so that bit does not turn the colours off, and is not read.
// - Both set bit 5, but only a4 is bright; f0 also sets bit 4, which the described form leaves
//   clear. So bit 5 makes the colours bright unless bit 4 is set as well.
// Bit 6 is the set in both, as described, and a byte with bits 4 to 0 clear reads as described.
constexpr uint8_t kCgaSecondSet = 0x40;  // cyan, magenta, grey instead of green, red, brown
constexpr uint8_t kCgaBright = 0x20;     // the bright half of the standard colours ...
constexpr uint8_t kCgaNotBright = 0x10;  // ... unless this is set too
constexpr int kBrightOffset = 8;

// Foreground colours 1 to 3 of each set, as standard colour numbers of the dim half.
constexpr int kCgaFirstSet[3] = {2, 4, 6};
constexpr int kCgaSecondSetColours[3] = {3, 5, 7};

// A monochrome header in CGA form holds only byte 16, the foreground colour of the CGA's
// two-colour mode in its top four bits (`ff 00 00`, then zeros): not a palette. Monochrome
// pictures are black and white there, whatever the colour register said.
constexpr std::size_t kMonoCgaBytes = 1;
// Two colours that differ by less than this on every component look alike on a screen (a dummy
// ramp of near-blacks, 0f0f0f, 0e0e0e, ..., some editors write): a picture in them would be
// invisible, and was meant as black and white.
constexpr int kDistinctStep = 0x20;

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
    const int* set = (select & kCgaSecondSet) ? kCgaSecondSetColours : kCgaFirstSet;
    const bool bright = (select & kCgaBright) != 0 && (select & kCgaNotBright) == 0;
    Palette p;
    p.source = PaletteSource::Cga;
    p.entries = kCgaColours;
    SetEntry(p, 0, StandardColour(h.ColorMap[kCgaBackgroundByte] >> kCgaBackgroundShift));
    for (int i = 1; i < kCgaColours; ++i) {
        SetEntry(p, i, StandardColour(set[i - 1] + (bright ? kBrightOffset : 0)));
    }
    return p;
}

// Whether header entries i and j are colours a picture can be told apart in: kDistinctStep or
// more apart on some component.
bool ClearlyDistinct(const TPcxHeader& h, int i, int j) {
    const uint8_t* a = h.ColorMap + i * kRgbBytes;
    const uint8_t* b = h.ColorMap + j * kRgbBytes;
    for (int c = 0; c < kRgbBytes; ++c) {
        if (std::abs(int{a[c]} - int{b[c]}) >= kDistinctStep) {
            return true;
        }
    }
    return false;
}

// A CGA header holds the background in byte 16 and the switches in byte 19 (some programs copy
// byte 16 into 17 and 18) and nothing past them, a header of zeros included. A header whose
// first four entries go on past byte 19 holds four RGB colours of its own.
bool HeaderMayBeCga(const TPcxHeader& h) {
    return AllZero(std::span<const uint8_t>(h.ColorMap + kCgaBytes, kFourEntryBytes - kCgaBytes));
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

bool PaletteNeedsUsedColours(const TPcxHeader& header, const PcxKind& kind) {
    return kind.bits == 2 && kind.planes == 1 && HeaderMayBeCga(header);
}

// Read as RGB, the bytes of a CGA header give near-blacks and dark reds, and its entries 2 and 3
// are both black: a picture drawn in the CGA's colours uses at least two entries that look
// alike. A header that happens to have that shape but whose entries, at the indices the picture
// uses, are colours clearly apart (white, red and black, say) is a palette.
bool HeaderIsCga(const TPcxHeader& header, uint16_t used) {
    if (!HeaderMayBeCga(header)) {
        return false;
    }
    int colours = 0;
    for (int i = 0; i < kCgaColours; ++i) {
        if ((used >> i) & 1) {
            ++colours;
            for (int j = 0; j < i; ++j) {
                if (((used >> j) & 1) && !ClearlyDistinct(header, i, j)) {
                    return true;
                }
            }
        }
    }
    return colours < 2;  // one colour tells nothing: the CGA's, as the shape says
}

// Files of the version without palette, and files whose writers left the header palette empty,
// were shown in the adapter's standard colours, except monochrome ones: those were meant as
// clear bits black and set bits white. So were monochrome headers in CGA form and pairs of
// colours too close to tell apart; only a deliberate pair of colours is kept.
Palette HeaderPalette(const TPcxHeader& header, const PcxKind& kind, uint16_t used) {
    const int entries = kind.colours;
    const bool noPalette =
        header.Version == kPcxVersionWithoutPalette ||
        AllZero(std::span<const uint8_t>(header.ColorMap, static_cast<std::size_t>(entries) * 3));
    if (entries == 2) {
        const bool cgaForm = AllZero(std::span<const uint8_t>(header.ColorMap + kMonoCgaBytes,
                                                              kPcxColorMapSize - kMonoCgaBytes));
        return noPalette || cgaForm || !ClearlyDistinct(header, 0, 1) ? BlackWhite()
                                                                      : FromHeader(header, 2);
    }
    if (kind.bits == 2 && kind.planes == 1 && HeaderIsCga(header, used)) {
        return CgaPalette(header);
    }
    return noPalette ? FromStandardColours(entries) : FromHeader(header, entries);
}

// An 8-bit picture without its trailer: PaletteInfo 2 says gray; a picture of fewer than 16
// colours can take them from the header, when the header has any; anything else has no colours
// of its own in the file, and the gray ramp is what such files (mostly scans) were meant as.
Palette PaletteWithoutTrailer(const TPcxHeader& header, int highestIndex) {
    constexpr int kHeaderEntries = 16;
    if (header.PaletteInfo.Unsigned() != kPcxPaletteInfoGray && highestIndex < kHeaderEntries &&
        !AllZero(std::span<const uint8_t>(header.ColorMap, kPcxColorMapSize))) {
        return FromHeader(header, kHeaderEntries);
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
