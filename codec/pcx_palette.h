// Where the colours of an indexed PCX picture come from: the file's own palettes, or the
// colours its kind and version imply when it carries none.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "codec/pcx_header.h"
#include "codec/pcx_kinds.h"

namespace pcxkit {

enum class PaletteSource {
    None,             // true colour: no palette
    Trailer,          // the 256 colours after the picture data
    Header,           // the header's ColorMap
    StandardColours,  // the colour adapters' 16 standard colours
    Cga,              // a CGA background and foreground set from header bytes 16 and 19
    BlackWhite,       // clear bits black, set bits white
    Gray,             // a gray ramp over the picture's indices
};

struct Palette {
    PaletteSource source = PaletteSource::None;
    int entries = 0;
    std::array<uint8_t, kMaxPaletteEntries * kRgbBytes> rgb{};  // 8-bit red, green, blue

    const uint8_t* Entry(int i) const { return &rgb[static_cast<std::size_t>(i) * kRgbBytes]; }
    bool AllGray() const;
    // Exactly black then white.
    bool BlackThenWhite() const;
};

// The sixteen colours of the PC's colour adapters, brown (not dark yellow) at 6.
extern const std::array<uint8_t, 16 * kRgbBytes> kStandardColours;

// The version of PC Paintbrush that wrote no palette into its files.
constexpr uint8_t kPcxVersionWithoutPalette = 3;
// PaletteInfo of a picture meant to be gray.
constexpr uint16_t kPcxPaletteInfoGray = 2;

// The palette of a kind that has at most 16 colours, from its header and, where the header alone
// does not tell (PaletteNeedsUsedColours), from the colour indices its pixels use: `used` has
// bit i set for index i.
Palette HeaderPalette(const TPcxHeader& header, const PcxKind& kind, uint16_t used);
// Whether HeaderPalette looks at `used`: for a two-bit header that may be in CGA form.
bool PaletteNeedsUsedColours(const TPcxHeader& header, const PcxKind& kind);
// The palette of an 8-bit picture without a trailer: `highestIndex` is the highest colour index
// its pixels use.
Palette PaletteWithoutTrailer(const TPcxHeader& header, int highestIndex);
// The palette of a trailer's 768 bytes.
Palette TrailerPalette(std::span<const uint8_t, kPcxPaletteSize> trailer);

// Whether a two-bit picture's header is in CGA form, the adapter's background and colour select
// bytes and nothing after them, rather than four colours of its own that the picture uses.
bool HeaderIsCga(const TPcxHeader& header, uint16_t used);

}  // namespace pcxkit
