// The colours of pictures whose palette is in the header, for each form of header real files
// have: a palette, the CGA's register bytes, or bytes that are neither.
#include "codec/pcx_palette.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "codec/pcx_decoder.h"
#include "tests/support/pcx_builder.h"

namespace {

using namespace pcxkit;
using test::Bytes;
using test::PcxBuilder;

Bytes Rgb(std::initializer_list<uint32_t> colours) {
    Bytes b;
    for (uint32_t c : colours) {
        b.insert(b.end(), {uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c)});
    }
    return b;
}

struct HeaderCase {
    const char* what;
    int bits;
    int version;
    int uses;        // the picture's row is the indices 0 to uses - 1, once each
    Bytes colorMap;  // header bytes 16 on, the rest zero
    Bytes colours;   // the palette read, as many entries as the kind has
    PaletteSource source;
};

Palette PaletteOf(const HeaderCase& c) {
    Bytes row;
    for (int i = 0; i < c.uses; ++i) {
        row.push_back(static_cast<uint8_t>(i));
    }
    PcxBuilder b;
    b.BitsPerPixel(c.bits).NPlanes(1).Version(c.version).Size(c.uses, 1);
    b.HDpi(300).VDpi(300).ColorMap(c.colorMap).Pixels({row});
    Image image;
    std::string error;
    EXPECT_TRUE(DecodePcx(b.File(), image, false, &error)) << error;
    EXPECT_EQ(image.pixels, row);
    return image.palette;
}

const Bytes kDummyRamp = [] {
    Bytes b;
    for (int level = 15; level >= 0; --level) {
        b.insert(b.end(), 3, static_cast<uint8_t>(level));
    }
    return b;
}();

const HeaderCase kHeaderCases[] = {
    // One bit a pixel.
    {"mono CGA register bytes",
     1,
     5,
     2,
     {0xFF, 0, 0},
     Rgb({0x000000, 0xFFFFFF}),
     PaletteSource::BlackWhite},
    {"mono CGA register bytes, version 2",
     1,
     2,
     2,
     {0xFF, 0, 0},
     Rgb({0x000000, 0xFFFFFF}),
     PaletteSource::BlackWhite},
    {"mono dummy ramp of near-blacks", 1, 5, 2, kDummyRamp, Rgb({0x000000, 0xFFFFFF}),
     PaletteSource::BlackWhite},
    {"mono pair too close to tell apart", 1, 5, 2, Rgb({0x404040, 0x505A48}),
     Rgb({0x000000, 0xFFFFFF}), PaletteSource::BlackWhite},
    {"mono deliberate pair", 1, 5, 2, Rgb({0x000080, 0xFFFF00}), Rgb({0x000080, 0xFFFF00}),
     PaletteSource::Header},
    {"mono deliberate pair of one component", 1, 2, 2, Rgb({0x000000, 0xC00000}),
     Rgb({0x000000, 0xC00000}), PaletteSource::Header},
    // Two bits a pixel: four RGB colours the picture uses are its palette, even when two are
    // the same and the first sets bits a CGA header leaves clear.
    {"two bits, RGB triples", 2, 5, 3, Rgb({0xFFFFFF, 0xFF0000, 0x000000, 0x000000}),
     Rgb({0xFFFFFF, 0xFF0000, 0x000000, 0x000000}), PaletteSource::Header},
    // The same header under a picture that uses both black entries: the CGA's bytes.
    {"two bits, CGA bytes that look like RGB", 2, 5, 4, Rgb({0xFFFFFF, 0xFF0000}),
     Rgb({0xFFFFFF, 0x00AAAA, 0xAA00AA, 0xAAAAAA}), PaletteSource::Cga},
    {"two bits, RGB triples of a CGA picture",
     2,
     5,
     4,
     {0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0x00, 0xFF, 0xFF, 0xFF, 0xFF},
     Rgb({0x000000, 0x00FFFF, 0xFF00FF, 0xFFFFFF}),
     PaletteSource::Header},
    // CGA bytes as a paint program on a real CGA wrote them: a blue background and the bright
    // first set; a cyan background and the dim second set, in which colour 1 is the background.
    {"CGA bytes, bright first set",
     2,
     5,
     4,
     {0x13, 0x13, 0x13, 0xA4},
     Rgb({0x0000AA, 0x55FF55, 0xFF5555, 0xFFFF55}),
     PaletteSource::Cga},
    {"CGA bytes, dim second set",
     2,
     5,
     4,
     {0x3E, 0x3E, 0x3E, 0xF0},
     Rgb({0x00AAAA, 0x00AAAA, 0xAA00AA, 0xAAAAAA}),
     PaletteSource::Cga},
    // And as the format describes them: the set and the brightness in bits 6 and 5.
    {"CGA bytes as described, dim first set",
     2,
     5,
     4,
     {0x40, 0, 0, 0x00},
     Rgb({0xAA0000, 0x00AA00, 0xAA0000, 0xAA5500}),
     PaletteSource::Cga},
    {"CGA bytes as described, bright first set",
     2,
     5,
     4,
     {0xE0, 0, 0, 0x20},
     Rgb({0xFFFF55, 0x55FF55, 0xFF5555, 0xFFFF55}),
     PaletteSource::Cga},
    {"CGA bytes as described, bright second set",
     2,
     3,
     4,
     {0x00, 0, 0, 0x60},
     Rgb({0x000000, 0x55FFFF, 0xFF55FF, 0xFFFFFF}),
     PaletteSource::Cga},
};

TEST(HeaderPalettes, EachFormOfHeaderGivesTheColoursItsPictureShows) {
    for (const HeaderCase& c : kHeaderCases) {
        SCOPED_TRACE(c.what);
        const Palette p = PaletteOf(c);
        EXPECT_EQ(p.source, c.source);
        ASSERT_EQ(p.entries * kRgbBytes, static_cast<int>(c.colours.size()));
        EXPECT_EQ(Bytes(p.rgb.begin(), p.rgb.begin() + c.colours.size()), c.colours);
    }
}

}  // namespace
