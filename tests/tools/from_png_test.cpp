// pcx frompng against the whole-picture encoding of the codec (read, reduce, choose the kind,
// fit, encode from memory): whether a picture is streamed in row batches, held back until its
// kind is settled, or read again whole, the file must be the same to the byte.
#include <gtest/gtest.h>
#include <png.h>
#include <sys/resource.h>
#include <zlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "codec/dcx.h"
#include "codec/pcx_encoder.h"
#include "tests/support/scratch_dir.h"
#include "tools/pcx/commands.h"
#include "tools/pcx/png_reader.h"
#include "tools/pcx/pnm_io.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// What a test PNG holds: samples of `depth` bits, `channels` to a pixel, row after row.
struct PngPicture {
    int width = 0;
    int height = 0;
    int colourType = PNG_COLOR_TYPE_PALETTE;
    int depth = 8;
    Bytes palette;  // red, green, blue of each entry
    Bytes alpha;    // tRNS of a palette
    // One element for each sample, unpacked at every depth. The count must be width * height *
    // Channels(colourType), because EncodePng indexes it without asking for the size.
    std::vector<unsigned> samples;
    bool interlaced = false;
};

// Palette and gray pictures share the default: one sample for each pixel.
int Channels(int colourType) {
    switch (colourType) {
        case PNG_COLOR_TYPE_RGB:
            return 3;
        case PNG_COLOR_TYPE_RGB_ALPHA:
            return 4;
        case PNG_COLOR_TYPE_GRAY_ALPHA:
            return 2;
        default:
            return 1;
    }
}

// libpng calls this for each piece of the file it has ready. The pointer it gets back is the Bytes
// that EncodePng registered with png_set_write_fn, so the pieces line up in order.
void AppendTo(png_structp png, png_bytep data, png_size_t size) {
    auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + size);
}

Bytes EncodePng(const PngPicture& p) {
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(png, &out, AppendTo, nullptr);
    // Without this, libpng holds the indices written against the palette size.
    png_set_check_for_invalid_index(png, 0);  // a bad picture is wanted now and then
    png_set_IHDR(png, info, p.width, p.height, p.depth, p.colourType,
                 p.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    std::vector<png_color> colours;
    // Written as i + 2 < size so that an empty palette gives no rounds; size - 2 would wrap round
    // to a huge number. A last entry of fewer than three bytes is dropped.
    for (size_t i = 0; i + 2 < p.palette.size(); i += 3) {
        colours.push_back({p.palette[i], p.palette[i + 1], p.palette[i + 2]});
    }
    if (!colours.empty()) {
        png_set_PLTE(png, info, colours.data(), static_cast<int>(colours.size()));
    }
    // A tRNS chunk may be shorter than the palette; the entries it does not reach count as opaque.
    // The null argument is the transparent colour of gray and RGB pictures, which a palette does
    // not use.
    if (!p.alpha.empty()) {
        png_set_tRNS(png, info, p.alpha.data(), static_cast<int>(p.alpha.size()), nullptr);
    }
    // This writes the header chunks, so the size, palette and transparency must all be set by now.
    png_write_info(png, info);
    // Rows packed as the PNG holds them: samples big-endian, the leftmost in the top bits.
    const size_t perRow = size_t(p.width) * Channels(p.colourType);
    // Rounded up to whole bytes: 203 samples of 4 bits are 812 bits, which take 102 bytes with the
    // last half-used.
    const size_t rowBytes = (perRow * p.depth + 7) / 8;
    // Zeroed because packed samples are ORed in. All rows are allocated before any pointer is
    // taken, and they must live until png_write_image has returned.
    std::vector<Bytes> rows(size_t(p.height), Bytes(rowBytes, 0));
    std::vector<png_bytep> pointers;
    for (int y = 0; y < p.height; ++y) {
        Bytes& row = rows[size_t(y)];
        for (size_t i = 0; i < perRow; ++i) {
            const unsigned v = p.samples[size_t(y) * perRow + i];
            if (p.depth == 16) {
                row[2 * i] = static_cast<uint8_t>(v >> 8);
                row[2 * i + 1] = static_cast<uint8_t>(v);
            } else {
                // At 4 bits, sample 2 starts at bit 8 and goes to byte 1 shifted by 4; sample 3
                // starts at bit 12 and goes to the same byte shifted by 0. At 8 bits the shift is
                // always 0. A sample wider than the depth would spill into its neighbour.
                const size_t bit = i * p.depth;
                row[bit / 8] |= static_cast<uint8_t>(v << (8 - p.depth - bit % 8));
            }
        }
        pointers.push_back(row.data());
    }
    // All rows are handed over together because an interlaced picture goes over them once for each
    // Adam7 pass; png_write_image runs those passes itself.
    png_write_image(png, pointers.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

// The file as the codec makes it from the whole picture in memory, read by libpng alone.
bool WholePictureFile(const Bytes& input, const std::string& kindName, bool compressed, Bytes& file,
                      std::string& error) {
    pcxkit::Image image;
    const bool read =
        pcxtool::LooksLikePnm(input)
            ? pcxtool::ReadPnmImage(input, image, &error)
            : pcxtool::ReadPngImage(input, image, &error, pcxtool::kDefaultMaxPngPixels, nullptr,
                                    pcxtool::PngRows::LibpngOnly);
    if (!read) {
        return false;
    }
    const pcxkit::Image reduced = pcxkit::Reduced(image);
    const pcxkit::PcxKind& kind =
        kindName.empty() ? pcxkit::SmallestExactKind(reduced) : *pcxkit::KindByName(kindName);
    pcxkit::Image fitted;
    if (!pcxkit::FitToKind(reduced, kind, fitted, &error)) {
        return false;
    }
    file = pcxkit::EncodePcx(fitted, kind, compressed);
    return true;
}

// The generator's sequence is fixed by the C++ standard, so a seed gives the same colours on every
// platform. Nothing keeps two entries from being equal.
Bytes Palette(int entries, uint32_t seed) {
    std::mt19937 random(seed);
    Bytes p(size_t(entries) * 3);
    for (uint8_t& c : p) {
        c = static_cast<uint8_t>(random());
    }
    return p;
}

// Samples below `limit`, in runs a few pixels long as in a drawing.
std::vector<unsigned> Samples(size_t count, unsigned limit, uint32_t seed) {
    std::mt19937 random(seed);
    std::vector<unsigned> s(count);
    // The inner loop advances i. Each run has at least one sample, so the outer loop ends.
    for (size_t i = 0; i < count;) {
        const unsigned v = random() % limit;
        // Runs are 1 to 6 samples long, and the last is cut at count. In a picture of several
        // channels a run still counts samples, so six of them span about two RGB pixels.
        for (size_t n = 1 + random() % 6; n > 0 && i < count; --n) {
            s[i++] = v;
        }
    }
    return s;
}

// Large enough that the rows go in many batches to several encoders; odd so that plane bytes
// and packed rows end part-way.
constexpr int kWidth = 203;
constexpr int kHeight = 331;

// The palette has `entries` colours but the pixels use only indices below `used`, so a picture can
// declare more than it needs. `used` must fit in the depth. The seeds come from the arguments:
// equal calls give equal pictures.
PngPicture Indexed(int entries, unsigned used, int depth = 8) {
    PngPicture p;
    p.width = kWidth;
    p.height = kHeight;
    p.depth = depth;
    p.palette = Palette(entries, entries * 7 + used);
    p.samples = Samples(size_t(kWidth) * kHeight, used, used);
    return p;
}

PngPicture TrueColour(int colourType, int depth, unsigned levels, uint32_t seed) {
    PngPicture p;
    p.width = kWidth;
    p.height = kHeight;
    p.colourType = colourType;
    p.depth = depth;
    const size_t count = size_t(kWidth) * kHeight * Channels(colourType);
    const unsigned top = (1u << depth) - 1;
    p.samples = Samples(count, levels, seed);
    for (unsigned& v : p.samples) {
        // Spreads the levels over the whole range of the depth: 4 levels at 8 bits become 0, 85,
        // 170 and 255. With as many levels as the depth has values nothing changes. The max keeps
        // a single level from dividing by zero.
        v = v * top / std::max(levels - 1, 1u);
    }
    return p;
}

// Runs the tool's frompng in a scratch directory and compares its file with the one
// WholePictureFile builds in memory.
class FromPng : public pcxkit::test::ScratchDir<> {
protected:
    // frompng of the input gives the codec's whole-picture file, or its refusal.
    void ExpectSameAsWhole(const std::string& label, const Bytes& input,
                           const std::string& kind = "", bool compressed = true) {
        Bytes want;
        std::string why;
        const bool made = WholePictureFile(input, kind, compressed, want, why);
        pcxtool::Options options;
        options.kind = kind;
        options.uncompressed = !compressed;
        // One test runs many cases in the same directory. A file left by the case before would
        // make a refusal look as if it had written output.
        fs::remove(Path("out.pcx"));
        // The input is named without an extension, so its name gives no hint of the format.
        const int status = pcxtool::RunFromPng(Write("in", input), Path("out.pcx"), options);
        // When the whole-picture route refuses, frompng must refuse too and leave no file. The
        // reason is only printed with a failure, not compared.
        if (!made) {
            EXPECT_EQ(status, pcxtool::kExitBadFile) << label << ": " << why;
            EXPECT_FALSE(fs::exists(Path("out.pcx"))) << label;
            return;
        }
        ASSERT_EQ(status, pcxtool::kExitOk) << label;
        EXPECT_EQ(Read(Path("out.pcx")), want) << label;
    }

private:
};

TEST_F(FromPng, IndexedPngsGiveTheWholePictureFile) {
    PngPicture lateHigh = Indexed(256, 16);
    lateHigh.samples.back() = 200;  // the kind is settled by the very last pixel
    // Only indices 0 and 1 occur, and they are made black and white below; the other 14 entries
    // keep their random colours but no pixel uses them.
    PngPicture blackWhite16 = Indexed(16, 2);
    blackWhite16.palette[0] = blackWhite16.palette[1] = blackWhite16.palette[2] = 0;
    blackWhite16.palette[3] = blackWhite16.palette[4] = blackWhite16.palette[5] = 0xFF;
    PngPicture blackPalette = Indexed(16, 3);
    // Three different indices now all show the same colour.
    std::fill(blackPalette.palette.begin(), blackPalette.palette.end(), 0);
    PngPicture interlaced = Indexed(256, 256);
    interlaced.interlaced = true;
    PngPicture opaqueAlpha = Indexed(40, 40);
    opaqueAlpha.alpha.assign(40, 0xFF);
    PngPicture seeThrough = Indexed(40, 40);
    // Only the first three entries are partly transparent; the other 37 have no alpha of their
    // own.
    seeThrough.alpha.assign(3, 0x80);
    const struct {
        const char* label;
        PngPicture picture;
    } cases[] = {
        {"256 entries, all used", Indexed(256, 256)},
        {"256 entries, 16 used", Indexed(256, 16)},
        {"256 entries, the last pixel past 16", lateHigh},
        {"16 entries as black and white only", blackWhite16},
        {"16 entries all black", blackPalette},
        {"4-bit, 16 entries", Indexed(16, 16, 4)},
        {"4-bit, 9 entries, 5 used", Indexed(9, 5, 4)},
        {"2-bit, 4 entries", Indexed(4, 4, 2)},
        {"1-bit, 2 entries", Indexed(2, 2, 1)},
        {"interlaced", interlaced},
        {"opaque tRNS", opaqueAlpha},
        {"transparent entries", seeThrough},
    };
    for (const auto& c : cases) {
        const Bytes png = EncodePng(c.picture);
        ExpectSameAsWhole(c.label, png);
        ExpectSameAsWhole(std::string(c.label) + ", uncompressed", png, "", false);
    }
}

TEST_F(FromPng, GrayAndTrueColourPngsGiveTheWholePictureFile) {
    // An RGBA picture is a 32-bit one only where some pixel is not opaque, which may show late.
    const auto withAlpha = [](PngPicture p, bool lastTransparent) {
        for (size_t i = 3; i < p.samples.size(); i += 4) {
            p.samples[i] = 255;
        }
        if (lastTransparent) {
            p.samples.back() = 0;
        }
        return p;
    };
    // Past 16 colours an RGB picture's rows are encoded as they come, which more than 256
    // colours at the end must undo.
    PngPicture lateColours = TrueColour(PNG_COLOR_TYPE_RGB, 8, 4, 6);
    for (size_t x = 0; x < size_t(kWidth); ++x) {
        unsigned* pixel = &lateColours.samples[(size_t(kHeight - 1) * kWidth + x) * 3];
        pixel[0] = unsigned(x);
        pixel[1] = 255 - unsigned(x);
        pixel[2] = unsigned(x * 3 % 256);
    }
    const struct {
        const char* label;
        PngPicture picture;
    } cases[] = {
        {"1-bit gray", TrueColour(PNG_COLOR_TYPE_GRAY, 1, 2, 1)},
        {"2-bit gray", TrueColour(PNG_COLOR_TYPE_GRAY, 2, 4, 2)},
        {"4-bit gray", TrueColour(PNG_COLOR_TYPE_GRAY, 4, 16, 3)},
        {"8-bit gray", TrueColour(PNG_COLOR_TYPE_GRAY, 8, 256, 4)},
        {"16-bit gray", TrueColour(PNG_COLOR_TYPE_GRAY, 16, 300, 5)},
        {"RGB of few colours", TrueColour(PNG_COLOR_TYPE_RGB, 8, 4, 6)},
        {"RGB of many colours", TrueColour(PNG_COLOR_TYPE_RGB, 8, 256, 7)},
        {"RGB of eight colours", TrueColour(PNG_COLOR_TYPE_RGB, 8, 2, 13)},
        {"RGB of more than 256 colours in its last row", lateColours},
        {"RGBA", TrueColour(PNG_COLOR_TYPE_RGB_ALPHA, 8, 3, 8)},
        {"RGBA, opaque", withAlpha(TrueColour(PNG_COLOR_TYPE_RGB_ALPHA, 8, 256, 10), false)},
        {"RGBA, of few colours, opaque",
         withAlpha(TrueColour(PNG_COLOR_TYPE_RGB_ALPHA, 8, 4, 10), false)},
        {"RGBA, transparent in its last pixel",
         withAlpha(TrueColour(PNG_COLOR_TYPE_RGB_ALPHA, 8, 256, 10), true)},
        {"gray and alpha", TrueColour(PNG_COLOR_TYPE_GRAY_ALPHA, 8, 5, 9)},
    };
    for (const auto& c : cases) {
        const Bytes png = EncodePng(c.picture);
        ExpectSameAsWhole(c.label, png);
        ExpectSameAsWhole(std::string(c.label) + ", uncompressed", png, "", false);
    }
}

// A PCX file holds 8 bits a sample: 16-bit samples keep their top byte, and the user is told in
// one line when that merges samples that differed (0x0100 and 0x01FF both become 1), not when
// the picture was 8-bit samples stored at 16 bits (0x1212 for 0x12).
TEST_F(FromPng, SixteenBitSamplesCutToEightAreNotedWhenThatLosesSomething) {
    const auto withSamples = [](PngPicture p, std::initializer_list<unsigned> cycle) {
        for (size_t i = 0; i < p.samples.size(); ++i) {
            p.samples[i] = cycle.begin()[i % cycle.size()];
        }
        return p;
    };
    PngPicture interlaced =
        withSamples(TrueColour(PNG_COLOR_TYPE_GRAY, 16, 2, 1), {0x0100, 0x01FF});
    interlaced.interlaced = true;
    PngPicture lateLoss = TrueColour(PNG_COLOR_TYPE_GRAY, 16, 256, 2);
    lateLoss.samples.back() = lateLoss.samples.back() ^ 1;  // only the very last sample differs
    const struct {
        const char* label;
        PngPicture picture;
        bool noted;
    } cases[] = {
        {"gray, two samples of one top byte",
         withSamples(TrueColour(PNG_COLOR_TYPE_GRAY, 16, 2, 1), {0x0100, 0x01FF}), true},
        {"gray, 8-bit samples at 16 bits", TrueColour(PNG_COLOR_TYPE_GRAY, 16, 256, 2), false},
        {"gray, the last sample alone differs", lateLoss, true},
        {"gray, interlaced", interlaced, true},
        {"RGB, 8-bit samples at 16 bits", TrueColour(PNG_COLOR_TYPE_RGB, 16, 256, 3), false},
        {"RGB, one channel's samples merge",
         withSamples(TrueColour(PNG_COLOR_TYPE_RGB, 16, 2, 4), {0x0100, 0x2020, 0x3030, 0x01FF}),
         true},
        {"gray and alpha, the alpha merges",
         withSamples(TrueColour(PNG_COLOR_TYPE_GRAY_ALPHA, 16, 2, 5),
                     {0x4040, 0xFF00, 0x4040, 0xFF01}),
         true},
        {"RGBA, 8-bit samples at 16 bits", TrueColour(PNG_COLOR_TYPE_RGB_ALPHA, 16, 256, 6), false},
    };
    for (const auto& c : cases) {
        testing::internal::CaptureStderr();
        ExpectSameAsWhole(c.label, EncodePng(c.picture));
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(err, c.noted ? "pcx: " + Path("in") +
                                     ": its 16-bit samples are cut to 8 bits, so the PCX file "
                                     "does not hold the picture exactly\n"
                               : "")
            << c.label;
    }
}

// --kind: the indices as they are when the kind holds them, renumbered when only the colours
// fit, and refused when not even those do.
TEST_F(FromPng, AKindAskedForGivesTheWholePictureFile) {
    PngPicture spread = Indexed(256, 256);
    for (unsigned& v : spread.samples) {
        v = v % 4 * 60;  // four colours at indices up to 180
    }
    const Bytes all = EncodePng(Indexed(256, 256));
    const Bytes four = EncodePng(spread);
    const Bytes sixteen = EncodePng(Indexed(16, 16, 4));
    const Bytes fewRgb = EncodePng(TrueColour(PNG_COLOR_TYPE_RGB, 8, 4, 6));
    const Bytes manyRgb = EncodePng(TrueColour(PNG_COLOR_TYPE_RGB, 8, 256, 7));
    const Bytes rgba = EncodePng(TrueColour(PNG_COLOR_TYPE_RGB_ALPHA, 8, 3, 8));
    const struct {
        const char* label;
        const Bytes& png;
        const char* kind;
    } cases[] = {
        {"256 as 256", all, "256"},          {"256 as 16", all, "16"},
        {"four as 16", four, "16"},          {"four as 2x1", four, "2x1"},
        {"four as mono", four, "mono"},      {"16 as 256", sixteen, "256"},
        {"16 as 4x1", sixteen, "4x1"},       {"16 as rgb", sixteen, "rgb"},
        {"256 as rgba", all, "rgba"},        {"few RGB as rgb", fewRgb, "rgb"},
        {"few RGB as 256", fewRgb, "256"},   {"few RGB as 16", fewRgb, "16"},
        {"many RGB as rgb", manyRgb, "rgb"}, {"many RGB as rgba", manyRgb, "rgba"},
        {"many RGB as 256", manyRgb, "256"}, {"RGBA as rgba", rgba, "rgba"},
        {"RGBA as rgb", rgba, "rgb"},
    };
    for (const auto& c : cases) {
        ExpectSameAsWhole(c.label, c.png, c.kind);
    }
}

TEST_F(FromPng, NetpbmPicturesGiveTheWholePictureFile) {
    // Spelled out as bytes because the first sample is 0x00, which would end a string literal used
    // as a C string.
    const Bytes pgm = {'P', '5',  '\n', '3',  ' ',  '2',  '\n', '2', '5',
                       '5', '\n', 0x00, 0x80, 0xFF, 0x10, 0x20, 0x30};
    // The samples are text with a maximum of 15, so 15 here is full brightness.
    const std::string ppm = "P3\n2 2\n15\n0 0 0 15 15 15\n15 15 15 0 0 0\n";
    const std::string pamHead =
        "P7\nWIDTH 2\nHEIGHT 1\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n";
    Bytes pam(pamHead.begin(), pamHead.end());
    // The fourth byte of each pixel is its alpha: the first pixel is half transparent, the second
    // opaque.
    for (uint8_t b : {1, 2, 3, 0x80, 4, 5, 6, 0xFF}) {
        pam.push_back(b);
    }
    ExpectSameAsWhole("PGM", pgm);
    ExpectSameAsWhole("PPM", Bytes(ppm.begin(), ppm.end()));
    ExpectSameAsWhole("PAM", pam);
}

TEST_F(FromPng, ADamagedOrBadPngLeavesNoOutput) {
    PngPicture late = Indexed(4, 4, 8);
    // The row is near the end, so many good rows come before the bad one. Its index 328, counted
    // from 0, is row 329 in the expected message, which counts from 1.
    late.samples[size_t(kWidth) * (kHeight - 3) + 7] = 9;  // past the four entries
    Bytes cut = EncodePng(Indexed(256, 256));
    // Two thirds keep the header, the palette and part of the rows, so the damage shows only while
    // rows are being read.
    cut.resize(cut.size() * 2 / 3);
    const struct {
        Bytes png;
        std::string error;
    } cases[] = {
        {EncodePng(late), "a pixel in row " + std::to_string(kHeight - 2) +
                              " uses colour 9 but the palette has only 4 entries"},
        {cut, "the PNG is damaged: the PNG data end early"},
    };
    for (const auto& c : cases) {
        testing::internal::CaptureStderr();
        const int status = pcxtool::RunFromPng(Write("in.png", c.png), Path("out.pcx"), {});
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(status, pcxtool::kExitBadFile);
        EXPECT_EQ(err, "pcx: " + Path("in.png") + ": " + c.error + "\n");
        EXPECT_FALSE(fs::exists(Path("out.pcx")));
        // Standard output cannot be taken back: it gets nothing of a bad picture.
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        EXPECT_EQ(pcxtool::RunFromPng(Path("in.png"), "-", {}), pcxtool::kExitBadFile);
        // The text is not needed, but the capture must be ended: gtest allows one at a time for a
        // stream, and the next round starts another.
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    }
}

// The size is refused from the header, before the damaged rows could be noticed.
TEST_F(FromPng, APngOverTheLimitIsRefusedBeforeItsRowsAreRead) {
    Bytes png = EncodePng(Indexed(256, 256));
    png.resize(png.size() / 2);
    pcxtool::Options options;
    // One less than the 203 * 331 = 67193 pixels of the picture. Had the rows been read first, the
    // error would be about the missing data.
    options.maxPixels = uint64_t{kWidth} * kHeight - 1;
    testing::internal::CaptureStderr();
    const int status = pcxtool::RunFromPng(Write("in.png", png), Path("out.pcx"), options);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, pcxtool::kExitBadFile);
    EXPECT_EQ(err, "pcx: " + Path("in.png") + ": " +
                       pcxtool::TooManyPixels(kWidth, kHeight, options.maxPixels) + "\n");
}

// The PNG with one more chunk after its header, of `data` and claiming `length` bytes (the CRC
// is over `data`, so a chunk claiming more than it holds is cut short by the file's end).
Bytes WithChunk(const Bytes& png, const char* type, const Bytes& data, uint32_t length) {
    constexpr size_t kAfterHeader = 8 + 25;
    Bytes chunk = {uint8_t(length >> 24), uint8_t(length >> 16), uint8_t(length >> 8),
                   uint8_t(length)};
    chunk.insert(chunk.end(), type, type + 4);
    chunk.insert(chunk.end(), data.begin(), data.end());
    const uLong crc = crc32(crc32(0, reinterpret_cast<const Bytef*>(type), 4), data.data(),
                            static_cast<uInt>(data.size()));
    for (const int shift : {24, 16, 8, 0}) {
        chunk.push_back(static_cast<uint8_t>(crc >> shift));
    }
    Bytes out = png;
    out.insert(out.begin() + kAfterHeader, chunk.begin(), chunk.end());
    return out;
}

size_t PeakResidentBytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<size_t>(usage.ru_maxrss) * 1024;
}

// The PNG with its IDAT chunks replaced by `pieces` holding `data` between them, each with a
// right CRC but the one numbered `badCrc`.
Bytes WithData(const Bytes& png, const Bytes& data, int pieces = 1, int badCrc = -1) {
    Bytes out(png.begin(), png.begin() + 8);
    bool placed = false;
    for (size_t at = 8; at + 12 <= png.size();) {
        const size_t length = size_t(png[at]) << 24 | size_t(png[at + 1]) << 16 |
                              size_t(png[at + 2]) << 8 | png[at + 3];
        const bool idat = std::memcmp(&png[at + 4], "IDAT", 4) == 0;
        if (!idat) {
            out.insert(out.end(), png.begin() + at, png.begin() + at + 12 + length);
        }
        for (int piece = 0; idat && !placed && piece < pieces; ++piece) {
            const size_t from = data.size() * size_t(piece) / size_t(pieces);
            const size_t to = data.size() * size_t(piece + 1) / size_t(pieces);
            const auto n = static_cast<uint32_t>(to - from);
            Bytes chunk = {uint8_t(n >> 24),
                           uint8_t(n >> 16),
                           uint8_t(n >> 8),
                           uint8_t(n),
                           'I',
                           'D',
                           'A',
                           'T'};
            chunk.insert(chunk.end(), data.begin() + from, data.begin() + to);
            uLong crc = crc32(0, chunk.data() + 4, static_cast<uInt>(n + 4));
            crc ^= piece == badCrc ? 1 : 0;
            for (const int shift : {24, 16, 8, 0}) {
                chunk.push_back(static_cast<uint8_t>(crc >> shift));
            }
            out.insert(out.end(), chunk.begin(), chunk.end());
        }
        placed = placed || idat;
        at += 12 + length;
    }
    return out;
}

// The rows of a PNG of one IDAT chunk or more, filter bytes and all.
Bytes RawRows(const Bytes& png, size_t rawBytes) {
    Bytes data;
    for (size_t at = 8; at + 12 <= png.size();) {
        const size_t length = size_t(png[at]) << 24 | size_t(png[at + 1]) << 16 |
                              size_t(png[at + 2]) << 8 | png[at + 3];
        if (std::memcmp(&png[at + 4], "IDAT", 4) == 0) {
            data.insert(data.end(), png.begin() + at + 8, png.begin() + at + 8 + length);
        }
        at += 12 + length;
    }
    Bytes raw(rawBytes);
    uLongf made = raw.size();
    EXPECT_EQ(uncompress(raw.data(), &made, data.data(), data.size()), Z_OK);
    EXPECT_EQ(made, raw.size());
    return raw;
}

Bytes Deflated(const Bytes& raw) {
    Bytes data(compressBound(raw.size()));
    uLongf size = data.size();
    EXPECT_EQ(compress2(data.data(), &size, raw.data(), raw.size(), Z_BEST_SPEED), Z_OK);
    data.resize(size);
    return data;
}

// Most PNGs' rows are inflated and unfiltered by the tool itself, others by libpng; a damaged
// one reads the same either way: the same refusal, with the same words, or the same file where
// libpng lets it pass. The damage lies part-way, so that rows have been taken before it is
// found; the large picture's rows do not fit in the inflater's ring at once.
TEST_F(FromPng, DamagedDataReadAsLibpngReadsThem) {
    PngPicture large = TrueColour(PNG_COLOR_TYPE_RGB, 8, 256, 11);
    large.width = 1401;
    large.height = 1103;
    large.samples = Samples(size_t(large.width) * size_t(large.height) * 3, 256, 12);
    const struct {
        const char* label;
        PngPicture picture;
    } pictures[] = {
        {"8-bit indexed", Indexed(256, 256, 8)},
        {"4-bit indexed", Indexed(16, 16, 4)},
        {"1-bit indexed", Indexed(2, 2, 1)},
        {"gray", TrueColour(PNG_COLOR_TYPE_GRAY, 8, 256, 4)},
        {"RGB", TrueColour(PNG_COLOR_TYPE_RGB, 8, 256, 7)},
        {"RGBA", TrueColour(PNG_COLOR_TYPE_RGB_ALPHA, 8, 3, 8)},
        {"large RGB", large},
    };
    for (const auto& p : pictures) {
        SCOPED_TRACE(p.label);
        const PngPicture& picture = p.picture;
        const Bytes png = EncodePng(picture);
        const size_t height = size_t(picture.height);
        const size_t stride =
            (size_t(picture.width) * Channels(picture.colourType) * size_t(picture.depth) + 7) / 8 +
            1;
        const Bytes raw = RawRows(png, stride * height);
        Bytes badFilter = raw;
        badFilter[stride * (height * 7 / 8)] = 5;
        Bytes allPaeth = raw;  // every filter undone from the rows as they are
        for (size_t y = 0; y < height; ++y) {
            allPaeth[stride * y] = static_cast<uint8_t>(y % 5);
        }
        Bytes extra = raw;
        extra.insert(extra.end(), {1, 2, 3});
        const Bytes shortRows(raw.begin(), raw.end() - 7);
        const Bytes deflated = Deflated(raw);
        Bytes badAdler = deflated;
        badAdler.back() ^= 1;
        Bytes brokenStream = deflated;
        brokenStream.resize(brokenStream.size() * 3 / 4);
        brokenStream.resize(brokenStream.size() + 64, 0xFF);
        const struct {
            const char* label;
            Bytes png;
        } cases[] = {
            {"as made", png},
            {"one IDAT", WithData(png, deflated)},
            {"a bad CRC", WithData(png, deflated, 1, 0)},
            {"a bad CRC in a later chunk", WithData(png, deflated, 5, 3)},
            {"empty chunks between", WithData(png, deflated, int(deflated.size()) + 9)},
            {"a filter PNG does not have", WithData(png, Deflated(badFilter), 3)},
            {"every filter", WithData(png, Deflated(allPaeth))},
            {"data past the last row", WithData(png, Deflated(extra))},
            {"rows cut short", WithData(png, Deflated(shortRows), 4)},
            {"a damaged stream", WithData(png, brokenStream, 4)},
            {"a bad checksum of the data", WithData(png, badAdler)},
            {"no data", WithData(png, {})},
        };
        for (const auto& c : cases) {
            const std::string label = c.label;
            if (p.picture.width > kWidth && label != "a bad CRC in a later chunk" &&
                label != "a filter PNG does not have" && label != "a damaged stream") {
                continue;  // the same again, at ten times the cost
            }
            testing::internal::CaptureStderr();
            ExpectSameAsWhole(c.label, c.png);
            const std::string err = testing::internal::GetCapturedStderr();
            Bytes want;
            std::string why;
            if (!WholePictureFile(c.png, "", true, want, why)) {
                EXPECT_EQ(err, "pcx: " + Path("in") + ": " + why + "\n") << c.label;
            }
        }
    }
}

// A chunk may claim 2 GB in a file of a few hundred bytes; the chunks frompng has no use for are
// skipped unread, so such a file is merely cut short, and a real chunk of that kind, however
// large, changes nothing.
TEST(PngReader, ChunksItDoesNotUseAreSkippedWhateverTheyClaim) {
    PngPicture small = Indexed(16, 16, 4);
    small.width = 9;
    small.height = 5;
    small.samples.resize(9 * 5);
    const Bytes png = EncodePng(small);
    pcxkit::Image plain;
    std::string error;
    ASSERT_TRUE(pcxtool::ReadPngImage(png, plain, &error)) << error;
    const Bytes text = {'k', 'e', 'y', 0, 'x', 'x', 'x', 'x'};
    const Bytes large(size_t{3} << 20, 'x');
    for (const char* type : {"tEXt", "zTXt", "iTXt", "sPLT", "iCCP", "eXIf", "bKGD", "gAMA"}) {
        SCOPED_TRACE(type);
        const size_t before = PeakResidentBytes();
        pcxkit::Image image;
        EXPECT_FALSE(pcxtool::ReadPngImage(WithChunk(png, type, text, 0x7FFFFFFF), image, &error));
        EXPECT_EQ(error, "the PNG is damaged: the PNG data end early");
        EXPECT_LT(PeakResidentBytes(), before + (size_t{64} << 20));
        ASSERT_TRUE(pcxtool::ReadPngImage(WithChunk(png, type, large, uint32_t(large.size())),
                                          image, &error))
            << error;
        EXPECT_EQ(image.pixels, plain.pixels);
        EXPECT_EQ(image.palette.rgb, plain.palette.rgb);
    }
}

TEST_F(FromPng, TheDcxPagesAreTheSinglePicturesFiles) {
    const std::vector<Bytes> pngs = {EncodePng(Indexed(256, 256)), EncodePng(Indexed(256, 16)),
                                     EncodePng(TrueColour(PNG_COLOR_TYPE_RGB, 8, 256, 3))};
    std::vector<std::string> inputs;
    Bytes pages;
    std::vector<size_t> sizes;
    for (size_t i = 0; i < pngs.size(); ++i) {
        inputs.push_back(Write(std::to_string(i) + ".png", pngs[i]));
        ASSERT_EQ(pcxtool::RunFromPng(inputs.back(), Path("one.pcx"), {}), pcxtool::kExitOk);
        const Bytes one = Read(Path("one.pcx"));
        sizes.push_back(one.size());
        pages.insert(pages.end(), one.begin(), one.end());
    }
    ASSERT_EQ(pcxtool::RunFromPngToDcx(inputs, Path("all.dcx"), {}), pcxtool::kExitOk);
    // The header is made from the page sizes in input order, and the pages follow it without gaps.
    Bytes want = pcxkit::DcxHeader(sizes);
    want.insert(want.end(), pages.begin(), pages.end());
    EXPECT_EQ(Read(Path("all.dcx")), want);
}

}  // namespace
