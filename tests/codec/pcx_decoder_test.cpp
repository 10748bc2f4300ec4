// Every kind of PCX file, built byte by byte here, decoded to the pixels and palette it holds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "codec/dcx.h"
#include "codec/pcx_decoder.h"
#include "codec/pcx_encoder.h"

namespace {

using namespace pcxkit;
using Bytes = std::vector<uint8_t>;

// Stores v low byte first, the order a PCX header uses. The masks keep two's complement for
// negatives, so -1 becomes FF FF and the window check can write a right edge of -1. Both b[at] and
// b[at + 1] must already exist; nothing is appended.
void Put16(Bytes& b, size_t at, int v) {
    b[at] = static_cast<uint8_t>(v & 0xFF);
    b[at + 1] = static_cast<uint8_t>((v >> 8) & 0xFF);
}

// The defaults make a 4 x 1 picture of 8 bits in one plane, run-length encoded. A test names just
// the fields it changes, and designated initialisers must follow the order of declaration here, so
// moving a field breaks the cases that name it. bytesPerLine is not worked out from width: a case
// that changes one usually has to set the other.
struct Head {
    int bits = 8;
    int planes = 1;
    int width = 4;
    int height = 1;
    int bytesPerLine = 4;
    int version = 5;
    int encoding = 1;
    // Copied as it stands to byte 16 of the header. Left empty, the 48 bytes there stay zero,
    // which several cases use as the header without a palette. Sixteen entries of three bytes fill
    // the space up to byte 63 exactly.
    Bytes colorMap = {};
    int paletteInfo = 1;
    int xMin = 0;
    int yMin = 0;
    int hDpi = -1;  // -1: the picture's size
    int vDpi = -1;
};

// Lays out a whole file: the 128-byte header, then data, then after, which holds whatever follows
// the picture data, such as a trailer or padding. The data are taken already encoded; nothing here
// checks that they fit the header, so damaged files are built the same way.
Bytes File(const Head& h, const Bytes& data, const Bytes& after = {}) {
    // Sized in full and zeroed first, so each header byte not set below reads as 0 and the copies
    // have room.
    Bytes f(128 + data.size() + after.size(), 0);
    f[0] = 10;
    f[1] = static_cast<uint8_t>(h.version);
    f[2] = static_cast<uint8_t>(h.encoding);
    f[3] = static_cast<uint8_t>(h.bits);
    Put16(f, 4, h.xMin);
    Put16(f, 6, h.yMin);
    // The window's corners are inclusive, hence the -1: a width of 4 from xMin 10 ends at 13.
    Put16(f, 8, h.xMin + h.width - 1);
    Put16(f, 10, h.yMin + h.height - 1);
    // A negative value stands for the picture's own size. Zero is written as zero, because the
    // resolution test needs a file whose fields really hold 0.
    Put16(f, 12, h.hDpi < 0 ? h.width : h.hDpi);
    Put16(f, 14, h.vDpi < 0 ? h.height : h.vDpi);
    std::copy(h.colorMap.begin(), h.colorMap.end(), f.begin() + 16);
    f[65] = static_cast<uint8_t>(h.planes);
    Put16(f, 66, h.bytesPerLine);
    Put16(f, 68, h.paletteInfo);
    std::copy(data.begin(), data.end(), f.begin() + 128);
    std::copy(after.begin(), after.end(), f.begin() + 128 + std::ptrdiff_t(data.size()));
    return f;
}

// Splits each 0xRRGGBB number into three bytes in file order, so 0x102030 becomes 10 20 30. The
// casts drop the higher bits.
Bytes Rgb(std::initializer_list<uint32_t> colours) {
    Bytes b;
    for (uint32_t c : colours) {
        b.push_back(static_cast<uint8_t>(c >> 16));
        b.push_back(static_cast<uint8_t>(c >> 8));
        b.push_back(static_cast<uint8_t>(c));
    }
    return b;
}

// A trailer is the marker byte 12 and 256 entries of three bytes, 769 in all. Fewer entries leave
// the rest black; more than 768 bytes would run past the end of t.
Bytes Trailer(const Bytes& entries) {
    Bytes t(769, 0);
    t[0] = 12;
    std::copy(entries.begin(), entries.end(), t.begin() + 1);
    return t;
}

// A gray ramp from 0 to 255 with both ends exact. With 256 entries the value equals the index;
// with 16 it would go up in steps of 17. One entry would divide by zero, so at least two are
// needed.
Bytes Ramp(int entries) {
    Bytes b;
    for (int i = 0; i < entries; ++i) {
        const auto v = static_cast<uint8_t>(i * 255 / (entries - 1));
        b.insert(b.end(), {v, v, v});
    }
    return b;
}

// The sixteen colours expected when a file's own palette is absent or not used. Entry 6 is brown,
// AA5500, not the dark yellow AAAA00 that the pattern of the other entries would give; one case
// below is there for that entry.
const Bytes kStandard =
    Rgb({0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA, 0x555555,
         0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF});
// A header palette whose first entries differ from the standard ones, so the expected palette
// shows which of the two the decoder picked. Its 48 bytes fill the header's colour map completely.
const Bytes kOwn16 =
    Rgb({0x102030, 0x405060, 0x708090, 0xA0B0C0, 0x111111, 0x222222, 0x333333, 0x444444, 0x555555,
         0x666666, 0x777777, 0x888888, 0x999999, 0xAAAAAA, 0xBBBBBB, 0xCCCCCC});

// The first entries colours of a palette, three bytes each. The palette must be at least that
// long.
Bytes First(const Bytes& b, size_t entries) { return Bytes(b.begin(), b.begin() + entries * 3); }

// One file and everything its decoding must give. The length of palette also states the expected
// number of entries, so an empty one means the picture carries no palette.
struct KindCase {
    const char* name;
    Bytes file;
    PixelFormat format;
    int width;
    int height;
    Bytes pixels;   // indices, or red, green, blue (, alpha)
    Bytes palette;  // the entries an indexed picture shows
    PaletteSource source;
};

// Entry k starts with the byte 21k mod 256, and as 21 is odd no two of the 256 entries are the
// same. A palette read from the wrong offset therefore cannot match by chance.
const Bytes kTrailer256 = [] {
    Bytes b(768);
    for (int i = 0; i < 768; ++i) {
        b[i] = static_cast<uint8_t>(i * 7);
    }
    return b;
}();

// The expected pixels are written out as literals and not computed by a second decoder. In
// run-length data a byte of C0h or more is a count (its low six bits) for the byte after it, so a
// pixel byte that high has to be written as C1h and then the value.
std::vector<KindCase> Cases() {
    std::vector<KindCase> c;
    // 10 pixels of 1 bit: 1010 0101 10, padding bits after.
    c.push_back({"mono_zero_palette",
                 File({.bits = 1, .width = 10, .bytesPerLine = 2}, {0xA5, 0xBF}),
                 PixelFormat::Indexed,
                 10,
                 1,
                 {1, 0, 1, 0, 0, 1, 0, 1, 1, 0},
                 Rgb({0x000000, 0xFFFFFF}),
                 PaletteSource::BlackWhite});
    // 40h is 0100 0000, so the two pixels are 0 and 1 and the other six bits are padding. The
    // header's first two entries must win over plain black and white.
    c.push_back(
        {"mono_own_palette",
         File({.bits = 1, .width = 2, .bytesPerLine = 1, .colorMap = Rgb({0x0000FF, 0xFFFF00})},
              {0x40}),
         PixelFormat::Indexed,
         2,
         1,
         {0, 1},
         Rgb({0x0000FF, 0xFFFF00}),
         PaletteSource::Header});
    // CGA: blue background (1 in the top nibble of byte 16), second set bright in byte 19.
    c.push_back(
        {"cga_second_set_bright",
         File({.bits = 2, .width = 4, .bytesPerLine = 1, .colorMap = {0x10, 0, 0, 0x60}}, {0x1B}),
         PixelFormat::Indexed,
         4,
         1,
         {0, 1, 2, 3},
         Rgb({0x0000AA, 0x55FFFF, 0xFF55FF, 0xFFFFFF}),
         PaletteSource::Cga});
    // 1Bh is 00 01 10 11, which shows each of the four indices once. An all-zero colour map still
    // counts as CGA settings here: black background and the green, red and brown set in its dark
    // shades.
    c.push_back({"cga_zero_header",
                 File({.bits = 2, .width = 4, .bytesPerLine = 1}, {0x1B}),
                 PixelFormat::Indexed,
                 4,
                 1,
                 {0, 1, 2, 3},
                 Rgb({0x000000, 0x00AA00, 0xAA0000, 0xAA5500}),
                 PaletteSource::Cga});
    // Byte 19 holds 80h, and the expected palette is the same as for the zero header, so that bit
    // must change neither the set nor its brightness.
    c.push_back(
        {"cga_burst_bit_not_read",
         File({.bits = 2, .width = 4, .bytesPerLine = 1, .colorMap = {0x00, 0, 0, 0x80}}, {0x1B}),
         PixelFormat::Indexed,
         4,
         1,
         {0, 1, 2, 3},
         Rgb({0x000000, 0x00AA00, 0xAA0000, 0xAA5500}),
         PaletteSource::Cga});
    // Four full colours in the map are taken as a palette and not as CGA settings. E4h has its top
    // two bits set, so it is stored as a run of one (C1 E4); its bits 11 10 01 00 give 3, 2, 1, 0.
    c.push_back({"two_bits_own_palette",
                 File({.bits = 2,
                       .width = 4,
                       .bytesPerLine = 1,
                       .colorMap = Rgb({0x112233, 0x445566, 0x778899, 0xAABBCC})},
                      {0xC1, 0xE4}),
                 PixelFormat::Indexed,
                 4,
                 1,
                 {3, 2, 1, 0},
                 Rgb({0x112233, 0x445566, 0x778899, 0xAABBCC}),
                 PaletteSource::Header});
    // The high nibble is the left pixel: 12h gives 1 and 2, 3Fh gives 3. The low nibble F is
    // padding beyond the width of 3 and must not turn up as a pixel.
    c.push_back({"four_bits_packed",
                 File({.bits = 4, .width = 3, .bytesPerLine = 2, .colorMap = kOwn16}, {0x12, 0x3F}),
                 PixelFormat::Indexed,
                 3,
                 1,
                 {1, 2, 3},
                 kOwn16,
                 PaletteSource::Header});
    // The first plane is bit 0 of the index and the second is bit 1. With 0F and 33, pixel 2 has
    // bits 0 and 1 and becomes 2, and pixel 6 has both and becomes 3. Version 3 says the file has
    // no palette, so the colours in its header must be ignored.
    c.push_back({"two_planes_version_3",
                 File({.bits = 1,
                       .planes = 2,
                       .width = 8,
                       .bytesPerLine = 1,
                       .version = 3,
                       .colorMap = kOwn16},
                      {0x0F, 0x33}),
                 PixelFormat::Indexed,
                 8,
                 1,
                 {0, 0, 2, 2, 1, 1, 3, 3},
                 First(kStandard, 4),
                 PaletteSource::StandardColours});
    // With 0F, 33 and 55 each column has its own mix of bits: pixel 1 has just the third plane and
    // is 4, pixel 3 has the second and third and is 6. All eight indices appear once, so swapped
    // planes would show.
    c.push_back({"three_planes_zero_palette",
                 File({.bits = 1, .planes = 3, .width = 8, .bytesPerLine = 1}, {0x0F, 0x33, 0x55}),
                 PixelFormat::Indexed,
                 8,
                 1,
                 {0, 4, 2, 6, 1, 5, 3, 7},
                 First(kStandard, 8),
                 PaletteSource::StandardColours});
    // Planes 2 and 3 hold F0h, each stored as a run of one, so all four pixels are 2 + 4 = 6, the
    // brown entry of the standard colours.
    c.push_back({"four_planes_brown_at_6",
                 File({.bits = 1, .planes = 4, .width = 4, .bytesPerLine = 1, .version = 3},
                      {0x00, 0xC1, 0xF0, 0xC1, 0xF0, 0x00}),
                 PixelFormat::Indexed,
                 4,
                 1,
                 {6, 6, 6, 6},
                 kStandard,
                 PaletteSource::StandardColours});
    // The planes 0101, 0011, 0101, 0011 read down the columns as 0, 1 + 4 = 5, 2 + 8 = 10 and 15.
    // This is the layout of the previous case, now in version 5 with a palette in the header.
    c.push_back({"four_planes_own_palette",
                 File({.bits = 1, .planes = 4, .width = 4, .bytesPerLine = 1, .colorMap = kOwn16},
                      {0x50, 0x30, 0x50, 0x30}),
                 PixelFormat::Indexed,
                 4,
                 1,
                 {0, 5, 10, 15},
                 kOwn16,
                 PaletteSource::Header});
    // Index 200 is C8h, which would read as a count, so it is stored as C1 C8. The trailer takes
    // up the last 769 bytes of the file.
    c.push_back({"eight_bits_trailer_at_end",
                 File({}, {0x01, 0xC1, 0xC8, 0x03, 0x04}, Trailer(kTrailer256)),
                 PixelFormat::Indexed,
                 4,
                 1,
                 {1, 200, 3, 4},
                 kTrailer256,
                 PaletteSource::Trailer});
    {
        // The 100 zero bytes push the trailer away from the end of the file, so looking 769 bytes
        // back from the end misses it; it has to be found from where the picture data stop.
        Bytes after = Trailer(kTrailer256);
        after.insert(after.end(), 100, 0);  // padding after the trailer
        c.push_back({"eight_bits_trailer_then_padding",
                     File({}, {0x01, 0x02, 0x03, 0x04}, after),
                     PixelFormat::Indexed,
                     4,
                     1,
                     {1, 2, 3, 4},
                     kTrailer256,
                     PaletteSource::Trailer});
    }
    // The gray flag decides before the header's colours do. The indices stay below 16, so without
    // paletteInfo 2 this file would be read like the next case, with the sixteen header entries.
    c.push_back({"eight_bits_gray_without_trailer",
                 File({.colorMap = kOwn16, .paletteInfo = 2}, {0x01, 0x02, 0x03, 0x04}),
                 PixelFormat::Indexed,
                 4,
                 1,
                 {1, 2, 3, 4},
                 Ramp(256),
                 PaletteSource::Gray});
    // No trailer and no gray flag, and the highest index is 15: the sixteen header entries cover
    // the whole picture and are used.
    c.push_back({"eight_bits_few_colours_without_trailer",
                 File({.colorMap = kOwn16}, {0x01, 0x02, 0x03, 0x0F}),
                 PixelFormat::Indexed,
                 4,
                 1,
                 {1, 2, 3, 15},
                 kOwn16,
                 PaletteSource::Header});
    // The same file as before except for one pixel of 40h. Index 64 lies beyond the header's
    // sixteen entries, so the header palette cannot serve and the gray ramp takes its place.
    c.push_back({"eight_bits_many_colours_without_trailer",
                 File({.colorMap = kOwn16}, {0x01, 0x02, 0x03, 0x40}),
                 PixelFormat::Indexed,
                 4,
                 1,
                 {1, 2, 3, 64},
                 Ramp(256),
                 PaletteSource::Gray});
    // Encoding 0 must leave C5h and FFh as pixels. Read as run-length data they would be counts.
    c.push_back({"eight_bits_uncompressed",
                 File({.encoding = 0}, {0xC5, 0xFF, 0x00, 0x07}, Trailer(kTrailer256)),
                 PixelFormat::Indexed,
                 4,
                 1,
                 {0xC5, 0xFF, 0x00, 0x07},
                 kTrailer256,
                 PaletteSource::Trailer});
    // C6 07 is six sevens: four fill row 1 and two begin row 2, followed by 1 and 2. A decoder
    // that dropped the rest of a run at the end of a row would fail here.
    c.push_back({"run_crossing_rows",
                 File({.height = 2}, {0xC6, 0x07, 0x01, 0x02}, Trailer(kTrailer256)),
                 PixelFormat::Indexed,
                 4,
                 2,
                 {7, 7, 7, 7, 7, 7, 1, 2},
                 kTrailer256,
                 PaletteSource::Trailer});
    // Each line stores five bytes for three pixels. The two 09 bytes are padding, written as
    // literals in row 1 and as a run in row 2, and must be skipped both times.
    c.push_back(
        {"odd_padded_bytes_per_line",
         File({.width = 3, .height = 2, .bytesPerLine = 5},
              {0x01, 0x02, 0x03, 0x09, 0x09, 0x04, 0x05, 0x06, 0xC2, 0x09}, Trailer(kTrailer256)),
         PixelFormat::Indexed,
         3,
         2,
         {1, 2, 3, 4, 5, 6},
         kTrailer256,
         PaletteSource::Trailer});
    // The window runs from 10,5 to 13,5. The size comes from the difference of the corners, so the
    // picture is still 4 x 1 and its origin moves no pixel.
    c.push_back({"window_away_from_origin",
                 File({.xMin = 10, .yMin = 5}, {0x01, 0x02, 0x03, 0x04}, Trailer(kTrailer256)),
                 PixelFormat::Indexed,
                 4,
                 1,
                 {1, 2, 3, 4},
                 kTrailer256,
                 PaletteSource::Trailer});
    // Each row holds a line of red, one of green and one of blue. Row 1 is 10 10, 20 30, 40 50,
    // giving the pixels 10 20 40 and 10 30 50. In row 2 the run C4 60 covers both red and green,
    // so runs must carry on across planes as well.
    c.push_back({"rgb_three_planes",
                 File({.planes = 3, .width = 2, .height = 2, .bytesPerLine = 2},
                      {0xC2, 0x10, 0x20, 0x30, 0x40, 0x50, 0xC4, 0x60, 0x70, 0x80}),
                 PixelFormat::Rgb,
                 2,
                 2,
                 {0x10, 0x20, 0x40, 0x10, 0x30, 0x50, 0x60, 0x60, 0x70, 0x60, 0x60, 0x80},
                 {},
                 PaletteSource::None});
    // The fourth plane is alpha. Its FFh is a run of one and its 00 a literal, so the first pixel
    // is opaque and the second fully transparent.
    c.push_back({"rgba_four_planes",
                 File({.planes = 4, .width = 2, .bytesPerLine = 2},
                      {0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0xC1, 0xFF, 0x00}),
                 PixelFormat::Rgba,
                 2,
                 1,
                 {0x10, 0x30, 0x50, 0xFF, 0x20, 0x40, 0x60, 0x00},
                 {},
                 PaletteSource::None});
    return c;
}

class PcxKinds : public testing::TestWithParam<KindCase> {};

TEST_P(PcxKinds, DecodeToTheirPixelsAndPalette) {
    const KindCase& c = GetParam();
    Image image;
    std::string error;
    // The false asks for no salvage, so a picture whose data fall short would fail here. ASSERT
    // stops the case at once, since the checks below mean nothing without a decoded image.
    ASSERT_TRUE(DecodePcx(c.file, image, false, &error)) << error;
    EXPECT_EQ(image.format, c.format);
    EXPECT_EQ(image.width, c.width);
    EXPECT_EQ(image.height, c.height);
    EXPECT_EQ(image.pixels, c.pixels);
    EXPECT_EQ(image.palette.source, c.source);
    // Compared apart from the colours, because the next check looks at just as many entries as
    // expected and would not notice extra ones.
    EXPECT_EQ(image.palette.entries * 3, static_cast<int>(c.palette.size()));
    EXPECT_EQ(
        First(Bytes(image.palette.rgb.begin(), image.palette.rgb.end()), c.palette.size() / 3),
        c.palette);
}

// GoogleTest builds each test's name from this string, so the names in the table must be unique
// and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Table, PcxKinds, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<KindCase>& info) {
                             return std::string(info.param.name);
                         });

// ---- damaged files ---------------------------------------------------------------------------

TEST(PcxDamage, IsRefusedSayingWhatIsThereAndWhatIsMissing) {
    // 4 x 3: the data hold row 1 and the first two pixels of row 2.
    Bytes file = File({.height = 3}, {0x01, 0x02, 0x03, 0x04, 0x05, 0x06});
    // Six of the twelve pixels are there. The message counts rows from 1 and must name where the
    // data stop as well as how much is lost, so the test compares the whole text.
    Image image;
    std::string error;
    EXPECT_FALSE(DecodePcx(file, image, false, &error));
    EXPECT_EQ(error,
              "the picture data end in row 2 of 3: 1 whole row and 2 of the 4 pixels of row 2 "
              "are there, 6 pixels are missing");
}

// Salvage changes the format from indexed to RGBA, because a palette index has no way to say that
// a pixel is missing. Row 1 decodes to the indices 0, 5, 10 and 15 and is kept as opaque colours.
TEST(PcxDamage, SalvageKeepsWhatIsThereAndLeavesTheRestTransparent) {
    Bytes file = File(
        {.bits = 1, .planes = 4, .width = 4, .height = 2, .bytesPerLine = 1, .colorMap = kOwn16},
        {0x50, 0x30, 0x50, 0x30, 0xF0});
    Image image;
    std::string error;
    ASSERT_TRUE(DecodePcx(file, image, true, &error)) << error;
    ASSERT_EQ(image.format, PixelFormat::Rgba);
    Bytes want;
    for (int index : {0, 5, 10, 15}) {
        want.insert(want.end(), kOwn16.begin() + index * 3, kOwn16.begin() + index * 3 + 3);
        want.push_back(0xFF);
    }
    // Row 2 is four pixels of four bytes, so 16 zero bytes: black with alpha 0.
    want.resize(want.size() + 16, 0);  // row 2 has only its first plane: nothing of it shows
    EXPECT_EQ(image.pixels, want);
}

// The header claims over a thousand million pixels, while 8000 literal bytes cover 8000 positions.
// ReadPcx accepts the file and reports the shortfall through Complete and covered, which lets a
// caller learn of it before making room for the picture.
TEST(PcxDamage, ATinyFileClaimingAHugePictureIsMeasuredWithoutDecodingIt) {
    Bytes file = File({.width = 32767, .height = 32767, .bytesPerLine = 32767}, Bytes(8000, 0x05));
    PcxPicture p;
    std::string error;
    ASSERT_TRUE(ReadPcx(file, p, &error)) << error;
    EXPECT_FALSE(p.Complete());
    EXPECT_EQ(p.covered, 8000u);
}

// The error is the full text expected, with the offending values in it.
struct BadHeader {
    const char* name;
    Bytes file;
    const char* error;
};

TEST(PcxHeaderChecks, RefuseWhatIsNoPicture) {
    Bytes bad = File({}, {1, 2, 3, 4});
    // Four copies of a good file, each then changed in one field, so the refusal can have no other
    // cause.
    Bytes encoding = bad, kind = bad, window = bad, narrow = bad;
    encoding[2] = 2;
    kind[65] = 2;
    // The right edge becomes -1 while the left stays 0, so the width comes out as -1 - 0 + 1 = 0.
    Put16(window, 8, -1);
    // Three bytes a line cannot hold a row of four 8-bit pixels.
    Put16(narrow, 66, 3);
    const BadHeader cases[] = {
        {"empty", {}, "the file is empty"},
        {"signature", {0x47}, "not a PCX file (its first byte is 47h, not 0Ah)"},
        {"short", {10, 5, 1}, "the file ends inside the 128-byte header, after 3 bytes"},
        {"encoding", encoding,
         "its encoding is 2; PCX pictures are run-length encoded (1) or uncompressed (0)"},
        {"kind", kind,
         "8 bits per pixel in 2 planes is no kind of PCX picture (bits x planes: 1x1, 2x1, 4x1, "
         "1x2, 1x3, 1x4, 8x1, 8x3, 8x4)"},
        {"window", window, "its window 0,0 to -1,0 holds no pixels"},
        {"narrow", narrow, "its BytesPerLine of 3 holds fewer than the 4 pixels of a row"},
    };
    for (const BadHeader& c : cases) {
        PcxPicture p;
        std::string error;
        EXPECT_FALSE(ReadPcx(c.file, p, &error)) << c.name;
        EXPECT_EQ(error, c.error) << c.name;
    }
}

// ---- resolution ------------------------------------------------------------------------------

TEST(PcxResolution, IsTakenOnlyWhenTheFieldsHoldOne) {
    // A wanted value of 0 means no resolution was taken. The fields are often used for something
    // else, so a pair equal to the picture's size (4 x 1 here) or to a common screen mode is not
    // believed.
    struct Case {
        int hDpi, vDpi;
        int wantX, wantY;
    } cases[] = {{300, 300, 300, 300},
                 {204, 196, 204, 196},
                 {4, 1, 0, 0} /* picture size */,
                 {640, 480, 0, 0} /* a screen */,
                 {0, 0, 0, 0}};
    for (const Case& c : cases) {
        PcxPicture p;
        ASSERT_TRUE(ReadPcx(File({.hDpi = c.hDpi, .vDpi = c.vDpi}, {1, 2, 3, 4}), p, nullptr));
        EXPECT_EQ(p.dpiX, c.wantX) << c.hDpi << " x " << c.vDpi;
        EXPECT_EQ(p.dpiY, c.wantY) << c.hDpi << " x " << c.vDpi;
    }
}

// ---- DCX ---------------------------------------------------------------------------------------

TEST(Dcx, PagesAreFoundThroughTheTable) {
    Bytes one = File({}, {1, 2, 3, 4}),
          two = File({.bits = 1, .width = 8, .bytesPerLine = 1}, {0xAA});
    // The page table is made from the sizes alone, so the pages must be appended in this same
    // order with nothing between them, or its offsets point to the wrong bytes.
    const size_t sizes[] = {one.size(), two.size()};
    Bytes dcx = DcxHeader(sizes);
    dcx.insert(dcx.end(), one.begin(), one.end());
    dcx.insert(dcx.end(), two.begin(), two.end());
    ASSERT_TRUE(IsDcx(dcx));
    std::vector<DcxPage> pages;
    std::string error;
    ASSERT_TRUE(ReadDcxPages(dcx, pages, &error)) << error;
    ASSERT_EQ(pages.size(), 2u);
    // The second page is compared byte for byte, which checks both its offset and its size: it is
    // the last page, so its size has to come from the end of the file.
    EXPECT_EQ(Bytes(dcx.begin() + pages[1].offset, dcx.begin() + pages[1].offset + pages[1].size),
              two);
    Image image;
    // A page is a complete PCX file within the DCX, so a view of its bytes decodes without copying
    // it out.
    ASSERT_TRUE(
        DecodePcx(std::span(dcx).subspan(pages[0].offset, pages[0].size), image, false, &error));
    EXPECT_EQ(image.pixels, (Bytes{1, 2, 3, 4}));
}

TEST(Dcx, ATableOutsideTheFileIsRefused) {
    // After the four signature bytes the table has one offset, 00 10 00 00 (4096, low byte first),
    // and the zero entry that ends it. The file stops right there, at byte 12, so the range a page
    // may lie in is empty.
    Bytes dcx = {0xB1, 0x68, 0xDE, 0x3A, 0x00, 0x10, 0x00, 0x00, 0, 0, 0, 0};
    std::vector<DcxPage> pages;
    std::string error;
    EXPECT_FALSE(ReadDcxPages(dcx, pages, &error));
    EXPECT_EQ(error,
              "page 1 of the DCX file starts at byte 4096, outside the pages (bytes 12 to 12)");
    // The terminating zero comes first, so the table is well formed but has no entries. That gets
    // its own message and not an empty list of pages.
    Bytes empty = {0xB1, 0x68, 0xDE, 0x3A, 0, 0, 0, 0};
    EXPECT_FALSE(ReadDcxPages(empty, pages, &error));
    EXPECT_EQ(error, "the DCX file's page table lists no page");
}

// ---- writing -------------------------------------------------------------------------------

Image Indexed(int width, int height, const Bytes& palette, const Bytes& pixels) {
    // The format is left as a new Image has it. The caller must pass width * height pixels, each
    // below the number of palette entries, and a palette no longer than the image's own table.
    Image image;
    image.width = width;
    image.height = height;
    image.palette.source = PaletteSource::Header;
    image.palette.entries = static_cast<int>(palette.size() / 3);
    std::copy(palette.begin(), palette.end(), image.palette.rgb.begin());
    image.pixels = pixels;
    return image;
}

// `count` entries of a palette, evenly spaced through it: colours a reader tells apart.
Bytes Spread(const Bytes& palette, int count) {
    // Multiplying before dividing spreads the picks evenly: 2 of 256 gives entries 0 and 128, 16
    // of 256 gives every sixteenth. While count is no more than the entries there are, no entry is
    // picked twice.
    const int entries = static_cast<int>(palette.size()) / 3;
    Bytes out;
    for (int i = 0; i < count; ++i) {
        const auto at = palette.begin() + 3 * (i * entries / count);
        out.insert(out.end(), at, at + 3);
    }
    return out;
}

// Fits a picture to each kind in the table, writes it run-length encoded and uncompressed, and
// compares what is read back with the fitted picture.
TEST(PcxWriting, EveryKindReadsBackToTheSamePixels) {
    Bytes pixels16, pixels256;
    for (int i = 0; i < 70 * 3; ++i) {
        // Runs of seven equal pixels give the run-length encoder something to pack. The line below
        // does the opposite: as 13 is odd its 210 values all differ, and those from C0h up must be
        // written with a count byte.
        pixels16.push_back(static_cast<uint8_t>((i / 7) % 16));
        pixels256.push_back(static_cast<uint8_t>((i * 13) % 256));
    }
    // Red equals the index, so all 256 colours are distinct and a wrong index always shows as a
    // wrong colour.
    Bytes many;
    for (int i = 0; i < 256; ++i) {
        many.insert(many.end(), {uint8_t(i), uint8_t(255 - i), uint8_t(i * 3)});
    }
    const Image source = Indexed(70, 3, many, pixels256);
    for (const PcxKind& kind : kPcxKinds) {
        Image fitted;
        std::string error;
        // Kinds with a palette of fewer than 256 colours get a picture made with just that many;
        // the others, including those whose colours is 0, take the 210-colour source. The result
        // is a temporary, and binding it to a const reference keeps it alive through this pass of
        // the loop.
        const Image& from = kind.colours != 0 && kind.colours < 256
                                ? Indexed(70, 3, Spread(many, kind.colours),
                                          [&] {
                                              Bytes p = pixels16;
                                              for (uint8_t& v : p) {
                                                  // Brings each index into the smaller palette: with 2
                                                  // colours the values 0 to 15 become alternating 0
                                                  // and 1, still in runs of seven.
                                                  v = static_cast<uint8_t>(v % kind.colours);
                                              }
                                              return p;
                                          }())
                                : source;
        ASSERT_TRUE(FitToKind(from, kind, fitted, &error)) << kind.name << ": " << error;
        for (bool compressed : {true, false}) {
            Bytes file = EncodePcx(fitted, kind, compressed);
            Image back;
            ASSERT_TRUE(DecodePcx(file, back, false, &error)) << kind.name << ": " << error;
            EXPECT_EQ(back.format, fitted.format) << kind.name;
            // Both pictures are turned into RGBA first, so the test compares the colours that show
            // and not how indices or palettes are laid out. The 70 and 3 in the loop repeat the
            // size of the source and must change with it.
            Bytes a(back.width * back.height * 4), b(a.size());
            for (int y = 0; y < 3; ++y) {
                RowToRgba(back.Row(y), back.format, back.palette, 70, 70, &a[y * 70 * 4]);
                RowToRgba(fitted.Row(y), fitted.format, fitted.palette, 70, 70, &b[y * 70 * 4]);
            }
            EXPECT_EQ(a, b) << kind.name << (compressed ? " run-length" : " uncompressed");
        }
    }
}

// Reduced is applied before each choice, and the kind is expected to be the narrowest that loses
// nothing. Each picture below needs a wider or narrower kind than the one before it.
TEST(PcxWriting, TheSmallestExactKindIsChosen) {
    Image bw = Indexed(3, 1, Rgb({0x000000, 0xFFFFFF}), {0, 1, 1});
    EXPECT_EQ(KindName(SmallestExactKind(Reduced(bw))), "mono");
    Image sixteen = Indexed(3, 1, kOwn16, {0, 9, 15});
    EXPECT_EQ(KindName(SmallestExactKind(Reduced(sixteen))), "16");
    Image rgb;
    rgb.format = PixelFormat::Rgb;
    rgb.width = 300;
    rgb.height = 1;
    for (int i = 0; i < 300; ++i) {
        // The second byte keeps colours 256 to 299 apart from 0 to 43, so the row really has 300
        // colours, more than any palette holds.
        rgb.pixels.insert(rgb.pixels.end(), {uint8_t(i), uint8_t(i >> 8), 0});
    }
    EXPECT_EQ(KindName(SmallestExactKind(Reduced(rgb))), "rgb");
    // Cut to 200 pixels the same row has 200 colours and fits a 256-entry palette. The pixels must
    // shrink along with the width, three bytes each.
    rgb.width = 200;
    rgb.pixels.resize(600);
    EXPECT_EQ(KindName(SmallestExactKind(Reduced(rgb))), "256");
    Image rgba;
    rgba.format = PixelFormat::Rgba;
    rgba.width = 1;
    rgba.height = 1;
    // An alpha of 128 is neither opaque nor absent, so no kind without an alpha plane can keep it.
    rgba.pixels = {1, 2, 3, 128};
    EXPECT_EQ(KindName(SmallestExactKind(Reduced(rgba))), "rgba");
    rgba.pixels = {0xFF, 0xFF, 0xFF, 0xFF};  // opaque white alone: monochrome
    EXPECT_EQ(KindName(SmallestExactKind(Reduced(rgba))), "mono");
    std::string error;
    Image fitted;
    // FitToKind does not merge colours to make them fit: 200 into 16 fails, and the message gives
    // both numbers.
    EXPECT_FALSE(FitToKind(Reduced(rgb), *KindByName("16"), fitted, &error));
    EXPECT_EQ(error,
              "the picture has 200 colours; a PCX of kind 16 (16 colours in four bit planes) "
              "holds at most 16");
}

// A damaged file up to 65536 pixels wide salvages to transparent pixels, whose only kind would
// need more than a line's 32767 bytes: it is refused rather than written as a file no reader
// opens, and the narrower kinds still write it.
TEST(PcxWriting, ARowLongerThanAPcxLineIsRefused) {
    // An 8-bit plane takes one byte a pixel, so this row needs 61728 bytes a plane.
    Image wide;
    wide.format = PixelFormat::Rgba;
    wide.width = 61728;
    wide.height = 1;
    wide.pixels.assign(std::size_t(wide.width) * 4, 0);
    const Image reduced = Reduced(wide);
    Image fitted;
    std::string error;
    EXPECT_FALSE(FitToKind(reduced, SmallestExactKind(reduced), fitted, &error));
    EXPECT_EQ(error, "a row of 61728 pixels takes 61728 bytes a plane in a PCX of kind rgba (" +
                         std::string(KindByName("rgba")->name) +
                         "), more than the 32767 a PCX line holds");
    // The same width in one bit a pixel takes 61728 / 8 = 7716 bytes a line, well inside the
    // limit, so the limit applies to the bytes of a line and not to the width.
    const Image mono = Indexed(61728, 1, Rgb({0x000000, 0xFFFFFF}), Bytes(61728, 1));
    ASSERT_TRUE(FitToKind(mono, *KindByName("mono"), fitted, &error)) << error;
    Image back;
    ASSERT_TRUE(DecodePcx(EncodePcx(fitted, *KindByName("mono"), true), back, false, &error))
        << error;
    EXPECT_EQ(back.width, 61728);
}

// A read picture may be up to 65536 pixels a side, more than a window from 0 reaches.
TEST(PcxWriting, ASideLongerThanTheCoordinatesFromZeroStartsBelowZero) {
    // The corners are signed 16-bit numbers, so a last row of 39999 cannot be written. The window
    // is moved up to end at 32767 and begins at -7232, and the difference still gives 40000 rows.
    const Image tall = Indexed(1, 40000, Rgb({0x000000, 0xFFFFFF}), Bytes(40000, 1));
    const Bytes file = EncodePcx(tall, *KindByName("256"), true);
    PcxPicture p;
    ASSERT_TRUE(ReadPcx(file, p, nullptr));
    EXPECT_EQ(p.height, 40000);
    EXPECT_EQ(static_cast<int>(p.header.YMin), 32767 - 39999);
    EXPECT_TRUE(p.Complete());
}

// ---- decoding before measuring ---------------------------------------------------------------

// What a caller that decodes on the assumption gets in the end: the picture after ConfirmPcx,
// the rows it decoded, and whether they stood.
struct Assumed {
    PcxPicture p;
    // False means the assumption about where the data end was wrong, and the rows below must be
    // thrown away and decoded again.
    bool confirmed = false;
    Bytes rows;
};

// The order matters: the rows are decoded while the extent is still assumed, and Extent is asked
// for after the last row, when the reader has gone through all the data the picture takes.
// ConfirmPcx then compares that with the assumption and corrects a.p.
Assumed DecodeAssumed(const Bytes& file) {
    Assumed a;
    std::string error;
    EXPECT_TRUE(ReadPcx(file, a.p, &error, PcxExtent::Assumed)) << error;
    PcxRowReader rows(file, a.p);
    for (int y = 0; y < a.p.height; ++y) {
        const uint8_t* row = rows.Next();
        a.rows.insert(a.rows.end(), row, row + a.p.width * BytesPerPixel(a.p.kind->format));
    }
    a.confirmed = ConfirmPcx(file, a.p, rows.Extent());
    return a;
}

// The two flags go together in three ways. True and true: the guess held. True and false: the
// guess was made and had to be taken back. False and true: the file was measured at once, so there
// was nothing to take back.
struct AssumedCase {
    const char* name;
    Bytes file;
    bool assumed;    // whether ReadPcx could take the data as complete
    bool confirmed;  // whether the rows decoded so stood
};

std::vector<AssumedCase> AssumedCases() {
    const Bytes pal = Rgb({0x102030, 0x405060, 0x708090, 0xA0B0C0});
    const Head h{.height = 2};
    // Exactly the 8 positions of a 4 x 2 picture: 01 is one, C2 02 two, 03 one, and C4 01 the four
    // of row 2.
    const Bytes rows = {0x01, 0xC2, 0x02, 0x03, 0xC4, 0x01};
    Bytes padded = Trailer(pal);
    padded.insert(padded.end(), 40, 0x00);
    // The data are followed directly by one trailer and the file ends with another that has
    // different colours. Assuming the last one gives the wrong palette, which is what measuring
    // has to put right.
    Bytes twoTrailers = Trailer(pal);
    const Bytes other = Trailer(Rgb({0xFFFFFF}));
    twoTrailers.insert(twoTrailers.end(), other.begin(), other.end());
    Bytes gap(5, 0x00);
    gap.insert(gap.end(), other.begin(), other.end());
    // For the picture of three rows: the 8 positions of rows and these 3 bytes make 11 of 12, so
    // the last pixel would be taken from the trailer's own first byte.
    Bytes intoTrailer = {0x01, 0x02, 0x03};
    const Bytes t = Trailer(pal);
    intoTrailer.insert(intoTrailer.end(), t.begin(), t.end());
    return {
        {"TrailerAtTheEnd", File(h, rows, Trailer(pal)), true, true},
        {"PaddingBeforeTheTrailer", File(h, rows, gap), true, true},
        {"ATrailerRightAfterTheDataBeforeAnother", File(h, rows, twoTrailers), true, false},
        {"TrailerAfterTheDataThenPadding", File(h, rows, padded), false, true},
        {"DataEndingInTheTrailer", File(h, {0x01, 0xC2, 0x02}, Trailer(pal)), true, false},
        {"DataRunningIntoTheTrailer", File({.height = 3}, rows, intoTrailer), true, false},
        {"NoTrailerAtAll", File(h, rows), false, true},
        {"SixteenColoursComplete",
         File({.bits = 1, .planes = 4, .height = 2, .bytesPerLine = 1, .colorMap = kOwn16},
              {0x50, 0x30, 0x50, 0x30, 0xC1, 0xF0, 0xC1, 0xF0, 0xC1, 0xF0, 0x00}),
         true, true},
        {"SixteenColoursCutLate",
         File({.bits = 1, .planes = 4, .height = 2, .bytesPerLine = 1, .colorMap = kOwn16},
              {0x50, 0x30, 0x50, 0x30, 0xF0}),
         true, false},
        {"Uncompressed", File({.height = 2, .encoding = 0}, {1, 2, 3, 4, 5, 6, 7, 8}, Trailer(pal)),
         true, true},
        // Five bytes cannot hold eight positions uncompressed: measured at once.
        {"UncompressedCut", File({.height = 2, .encoding = 0}, {1, 2, 3, 4, 5}, Trailer(pal)),
         false, true},
    };
}

class PcxAssumedExtent : public testing::TestWithParam<AssumedCase> {};

// Whatever was assumed on the way, the picture must end up with the same data range, coverage and
// palette as one measured from the start.
TEST_P(PcxAssumedExtent, EndsAsTheMeasuredPictureWithItsRows) {
    const AssumedCase& c = GetParam();
    PcxPicture measured;
    std::string error;
    ASSERT_TRUE(ReadPcx(c.file, measured, &error)) << error;
    const Assumed a = DecodeAssumed(c.file);
    PcxPicture probe;
    // Read a second time because ConfirmPcx has already cleared the flag in a.p; the first guess
    // can be seen just on a picture not yet confirmed.
    ASSERT_TRUE(ReadPcx(c.file, probe, &error, PcxExtent::Assumed));
    EXPECT_EQ(probe.assumed, c.assumed);
    EXPECT_EQ(a.confirmed, c.confirmed);
    EXPECT_FALSE(a.p.assumed);
    EXPECT_EQ(a.p.dataEnd, measured.dataEnd);
    EXPECT_EQ(a.p.dataLimit, measured.dataLimit);
    EXPECT_EQ(a.p.covered, measured.covered);
    EXPECT_EQ(a.p.trailerAt, measured.trailerAt);
    EXPECT_EQ(a.p.palette.rgb, measured.palette.rgb);
    // DecodePcx without salvage refuses an incomplete picture, and rows that did not stand are
    // expected to differ, so the pixels are compared when neither is the case.
    if (a.confirmed && measured.Complete()) {
        Image image;
        ASSERT_TRUE(DecodePcx(c.file, image, false, &error)) << error;
        EXPECT_EQ(a.rows, image.pixels);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, PcxAssumedExtent, testing::ValuesIn(AssumedCases()),
                         [](const testing::TestParamInfo<AssumedCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(PcxAssumedExtent, ATinyFileClaimingAHugePictureIsMeasuredFirst) {
    // Even as 4000 runs of 63 these bytes cover at most 252,000 positions, against more than a
    // thousand million claimed. The data cannot be complete, so ReadPcx must not assume so and
    // have a caller decode every row.
    Bytes file = File({.width = 32767, .height = 32767, .bytesPerLine = 32767}, Bytes(8000, 0xFF));
    PcxPicture p;
    std::string error;
    ASSERT_TRUE(ReadPcx(file, p, &error, PcxExtent::Assumed)) << error;
    EXPECT_FALSE(p.assumed);
    EXPECT_FALSE(p.Complete());
}

// Repeatable bytes for streams of every shape: about a third count bytes, the rest anything,
// so there are runs across rows, counts of 0 and count bytes whose values look like count bytes.
class Noise {
public:
    // The same seed gives the same bytes on every run, so a round number in a failure message is
    // enough to repeat it. Adding a call to Next anywhere changes all the streams after it.
    explicit Noise(uint32_t seed) : seed_(seed) {}
    uint8_t Next() {
        // A linear congruential step; the unsigned product wraps at 32 bits by definition. The
        // byte is taken from bits 16 to 23 because the low bits of such a generator repeat after a
        // short cycle.
        seed_ = seed_ * 1103515245u + 12345u;
        return static_cast<uint8_t>(seed_ >> 16);
    }
    Bytes Stream(size_t size) {
        Bytes data(size);
        for (uint8_t& b : data) {
            const uint8_t r = Next();
            // 90 of the 256 values of r give a count byte from C0h to FFh, with a count of 0 when
            // r is 0 or 64. Otherwise a fresh byte is drawn, which may itself be C0h or more.
            b = r < 90 ? static_cast<uint8_t>(0xC0 + r % 64) : Next();
        }
        return data;
    }

private:
    uint32_t seed_;
};

// The row reader's extent is what the measuring pass finds, on streams of every shape: runs
// across rows, counts of 0, a count byte without its value, data ending anywhere.
TEST(PcxAssumedExtent, TheRowsReachAsFarAsTheMeasuredData) {
    Noise noise(12345);
    for (int round = 0; round < 300; ++round) {
        const int width = 1 + noise.Next() % 70;
        const int height = 1 + noise.Next() % 9;
        const Bytes data = noise.Stream(noise.Next() % 400);
        const Bytes file = File({.width = width, .height = height, .bytesPerLine = width}, data);
        PcxPicture measured;
        ASSERT_TRUE(ReadPcx(file, measured, nullptr));
        PcxRowReader rows(file, measured);
        // All rows are drawn, even after the data have run out, since the extent is that of the
        // whole picture and not of the rows that had data.
        for (int y = 0; y < height; ++y) {
            rows.Next();
        }
        const rle::StreamExtent extent = rows.Extent();
        // The reader counts bytes from the start of the picture data, while dataEnd is a place in
        // the file, so dataBegin is added.
        EXPECT_EQ(measured.dataBegin + extent.bytes, measured.dataEnd) << "round " << round;
        EXPECT_EQ(extent.positions, measured.covered) << "round " << round;
    }
}

// A reader started at any row, from any place where a run begins before it, gives that row and
// the ones after as a reader from the top does: run-length data with runs across rows, ending
// early, and uncompressed data ending early.
TEST(PcxRowReaderStartAt, GivesTheRowsOfAReaderFromTheTop) {
    Noise noise(4711);
    for (int round = 0; round < 200; ++round) {
        // One round in three is uncompressed and every second one has three planes, so six rounds
        // in a row go through all the combinations.
        const bool compressed = round % 3 != 0;
        const int width = 1 + noise.Next() % 40;
        const int height = 2 + noise.Next() % 12;
        const int planes = round % 2 == 0 ? 1 : 3;
        const Bytes data = noise.Stream(noise.Next() % 600);
        const Bytes file = File({.planes = planes,
                                 .width = width,
                                 .height = height,
                                 .bytesPerLine = width,
                                 .encoding = compressed ? 1 : 0},
                                data);
        PcxPicture p;
        ASSERT_TRUE(ReadPcx(file, p, nullptr));
        std::vector<Bytes> lines;
        std::vector<int> known;
        PcxRowReader top(file, p);
        for (int y = 0; y < height; ++y) {
            // A reader going from the top gives the reference: each line's bytes, and what
            // DecodeLine returned for it, since both must match later.
            lines.emplace_back(p.RowBytes());
            known.push_back(top.DecodeLine(lines.back()));
        }
        // Every place a run begins for certain, with the positions before it.
        const std::span<const uint8_t> stream = PcxData(file, p);
        // The beginning of the stream is always the start of a run, with no positions before it.
        // Uncompressed data keep this as their single point.
        std::vector<rle::StreamPoint> points{{0, 0}};
        for (size_t from = 1; compressed && from < stream.size(); ++from) {
            const size_t start = rle::RunStartIn(stream, from, from);
            // When the search from a byte returns that same byte, a run is certain to begin there.
            // Other bytes are passed over, because a byte may be a count or the value belonging to
            // the count before it.
            if (start == from) {
                const rle::StreamExtent run =
                    rle::CoverToRunStart(stream, points.back().byte, start);
                // Positions add up from point to point: if 01 C2 02 comes before a start at byte
                // 3, that point has position 1 + 2 = 3. Adding just the stretch since the last
                // point saves counting from the top each time.
                points.push_back({start, points.back().position + run.positions});
            }
        }
        for (int y = 0; y < height; ++y) {
            // The number of positions before row y, counted over all its planes, in the same unit
            // as the points.
            const uint64_t at = uint64_t(y) * p.RowBytes();
            // Each row is reached twice, once from the very beginning with everything skipped, and
            // once from the point PointBefore picks for the row's first position.
            for (const rle::StreamPoint& from : {points.front(), rle::PointBefore(points, at)}) {
                PcxRowReader rows(file, p);
                rows.StartAt(y, from);
                // Reads up to two more rows, so a run that goes on past the end of row y has to be
                // carried over properly too.
                for (int r = y; r < std::min(height, y + 3); ++r) {
                    // Filled with AAh where the reference lines began as zeros, so a byte that
                    // DecodeLine leaves unwritten, for instance after the data have ended, shows
                    // as a difference.
                    Bytes line(p.RowBytes(), 0xAA);
                    EXPECT_EQ(rows.DecodeLine(line), known[r]) << "round " << round;
                    ASSERT_EQ(line, lines[r]) << "round " << round << " from row " << y;
                }
            }
        }
    }
}

}  // namespace
