// The pcx tool run as a user runs it, on small pictures made here with the shared builder.
#include <gtest/gtest.h>
#include <png.h>
#include <sys/wait.h>
#include <zlib.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "pcxkit/version.h"
#include "platform/host/presenter.h"
#include "tests/support/pcx_builder.h"
#include "tests/support/scratch_dir.h"
#include "tools/pcx/png_reader.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;
using pcxkit::test::PcxBuilder;

// ---- fixtures ------------------------------------------------------------------------------

// A header as the toolkit's writer fills it when the picture is the whole screen.
PcxBuilder Header(int bitsPerPixel, int planes, int width, int height, const Bytes& colorMap) {
    // The two resolution fields get the picture's own width and height.
    // FrompngEncodesByTheWritersRules compares whole files byte for byte, so a change here has to
    // match what frompng writes into its header.
    return PcxBuilder()
        .BitsPerPixel(bitsPerPixel)
        .NPlanes(planes)
        .Size(width, height)
        .HDpi(width)
        .VDpi(height)
        .ColorMap(colorMap);
}

// Entry i is (i, 255 - i, i / 2), so entry 200 is (200, 55, 100). Red alone tells any two entries
// apart, and red never equals green, so a wrong index or those two channels swapped shows in the
// output. The palette is not gray, which makes topnm write a P6 file.
Bytes Palette256() {
    Bytes p(768);
    for (int i = 0; i < 256; ++i) {
        p[i * 3] = static_cast<uint8_t>(i);
        p[i * 3 + 1] = static_cast<uint8_t>(255 - i);
        p[i * 3 + 2] = static_cast<uint8_t>(i / 2);
    }
    return p;
}

// Entry i is (16i, 8i, 255 - 16i), from (0, 0, 255) for entry 0 to (240, 120, 15) for entry 15.
// InfoAsJsonListsThePalette expects entry 0 as #0000ff, so a change here must be carried over
// there.
Bytes Palette16() {
    Bytes p(48);
    for (int i = 0; i < 16; ++i) {
        p[i * 3] = static_cast<uint8_t>(i * 16);
        p[i * 3 + 1] = static_cast<uint8_t>(i * 8);
        p[i * 3 + 2] = static_cast<uint8_t>(255 - i * 16);
    }
    return p;
}

// 4 x 2, 256 colours: row 0 is 1, C8h, C8h, 3 and row 1 all 0.
const Bytes kRows256 = {0x01, 0xC2, 0xC8, 0x03, 0xC4, 0x00};
// What kRows256 decodes to. 01h and 03h stand for themselves; C8h has its two top bits set, which
// mark a run count, so it can only be stored inside a run, here C2h C8h for two of them. C4h 00h
// is the four zeros of row 1.
const uint8_t kPixels256[8] = {1, 200, 200, 3, 0, 0, 0, 0};

// Gives the builder and not the finished bytes, so that a test can change a field or cut the file
// before it calls File(). The palette goes to both the header's colour map and the trailer.
PcxBuilder Picture256File(const Bytes& rows = kRows256) {
    const Bytes pal = Palette256();
    return Header(8, 1, 4, 2, pal).Data(rows).Trailer(pal);
}
// Other encoded rows may be passed in; header, size and palette stay those of the 4 x 2 picture.
Bytes Picture256(const Bytes& rows = kRows256) { return Picture256File(rows).File(); }

// 4 x 2, 16 colours in four planes: row 0 is 0, 5, 10, 15 and row 1 all 7.
const Bytes kRows16 = {0x50, 0x30, 0x50, 0x30, 0xC1, 0xF0, 0xC1, 0xF0, 0xC1, 0xF0, 0x00};
// What kRows16 decodes to. Each row is four plane bytes, lowest bit first, with the pixels in the
// high four bits: 0, 5, 10, 15 have the low bits 0101, which is 50h, and the next bits 0011, which
// is 30h. In row 1 the value 7 sets three planes to F0h, each stored as a run of one (C1h F0h)
// because F0h alone would read as a count, and leaves the fourth 00h.
const uint8_t kPixels16[8] = {0, 5, 10, 15, 7, 7, 7, 7};

// This kind has no trailer: its 16 colours are in the header's colour map.
PcxBuilder Picture16File() { return Header(1, 4, 4, 2, Palette16()).Data(kRows16); }
Bytes Picture16() { return Picture16File().File(); }

// The PPM expected from topnm for one of the 4 x 2 pictures. Size and pixel count are fixed, so
// pixels must point at eight indexes and palette must have three bytes for every index used.
Bytes Ppm(const uint8_t* pixels, const Bytes& palette) {
    std::string head = "P6\n4 2\n255\n";
    Bytes out(head.begin(), head.end());
    for (int i = 0; i < 8; ++i) {
        for (int c = 0; c < 3; ++c) {
            out.push_back(palette[pixels[i] * 3 + c]);
        }
    }
    return out;
}

// ---- running the tool ----------------------------------------------------------------------

struct Outcome {
    // Stays -1 when the tool did not exit by itself, for instance when a signal ended it, so a
    // crash cannot pass for an expected status.
    int status = -1;
    std::string out;
    std::string err;
};

// Makes one shell word of s. Inside single quotes only the quote itself is special, so each one
// closes the string, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
std::string Quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) {
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return q + "'";
}

// Runs the real program through the shell in a scratch directory of the test. Its two output
// streams are caught in files there, named stdout and stderr, so a test should not use those names
// for its own files.
class PcxTool : public pcxkit::test::ScratchDir<> {
protected:
    // Runs pcx with the arguments, standard input from stdinFile when given.
    Outcome Pcx(const std::vector<std::string>& args, const std::string& stdinFile = "") const {
        // Every argument is quoted on its own, so empty ones and ones with blanks reach the tool
        // unchanged and the argument counts in its messages are right.
        std::string cmd = Quote(PCX_TOOL_PATH);
        for (const std::string& a : args) {
            cmd.append(" ").append(Quote(a));
        }
        // Without a given file the input is /dev/null, so a command that reads standard input
        // meets its end at once and does not wait for a terminal.
        cmd += " < " + Quote(stdinFile.empty() ? "/dev/null" : stdinFile);
        cmd += " > " + Quote(Path("stdout")) + " 2> " + Quote(Path("stderr"));
        Outcome r;
        int raw = std::system(cmd.c_str());
        // std::system returns a wait status, not an exit code; the exit code can be taken from it
        // only after a normal exit.
        r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        // Each call overwrites both files, so their content is copied into the Outcome before
        // returning. A test can then run the tool again and still compare the earlier result.
        Bytes out = Read(Path("stdout")), err = Read(Path("stderr"));
        r.out.assign(out.begin(), out.end());
        r.err.assign(err.begin(), err.end());
        return r;
    }
};

// ---- conversions ---------------------------------------------------------------------------

TEST_F(PcxTool, TopnmGivesThePixelsInTheFilesPalette) {
    Outcome r = Pcx({"topnm", Write("a.pcx", Picture256()), Path("a.ppm")});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Read(Path("a.ppm")), Ppm(kPixels256, Palette256()));

    r = Pcx({"topnm", Write("b.pcx", Picture16()), Path("b.ppm")});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Read(Path("b.ppm")), Ppm(kPixels16, Palette16()));
}

TEST_F(PcxTool, TopnmWritesPgmForAGrayPalette) {
    Bytes gray(48);
    for (int i = 0; i < 48; ++i) {
        // Sixteen entries of three equal bytes, in steps of 17 from 0 to 255. Equal channels in
        // every entry are what lets topnm write one sample a pixel; index 5 comes out as 85.
        gray[i] = static_cast<uint8_t>((i / 3) * 17);
    }
    Outcome r = Pcx(
        {"topnm", Write("g.pcx", Header(1, 4, 4, 2, gray).Data(kRows16).File()), Path("g.pgm")});
    ASSERT_EQ(r.status, 0) << r.err;
    std::string head = "P5\n4 2\n255\n";
    Bytes want(head.begin(), head.end());
    for (uint8_t p : kPixels16) {
        want.push_back(static_cast<uint8_t>(p * 17));
    }
    EXPECT_EQ(Read(Path("g.pgm")), want);
}

TEST_F(PcxTool, StandardInputAndOutput) {
    // A dash names standard input as IN and standard output as OUT. The picture arrives by
    // redirection, so the tool gets no file name for it.
    Outcome r = Pcx({"topnm", "-", "-"}, Write("a.pcx", Picture256()));
    ASSERT_EQ(r.status, 0) << r.err;
    Bytes want = Ppm(kPixels256, Palette256());
    EXPECT_EQ(r.out, std::string(want.begin(), want.end()));
}

// A picture large enough that its output spans several of topnm's write blocks, ending partway
// through one, and its file takes more than one read: every pixel must still come out in order.
struct LargeCase {
    // Becomes the last part of the test's name, so it may hold letters, digits and underscores but
    // no blanks.
    const char* name;
    bool gray;
    // Gives the tool a dash for both IN and OUT; otherwise both are named files.
    bool standardStreams;
};

// PcxTool already is a test fixture, so only the parameter interface is added; TestWithParam would
// bring in a second testing::Test base.
class PcxToolLarge : public PcxTool, public testing::WithParamInterface<LargeCase> {};

// 1001 x 1499 in 256 colours (gray ones when asked), and in *want the PNM topnm makes of it.
Bytes LargePicture(bool gray, Bytes* want) {
    // The odd width makes the stored line of 1002 bytes one longer than the row, so a reader that
    // forgets the padding byte shifts every later row. In colour the pixels are 1001 x 1499 x 3 =
    // 4,501,497 bytes.
    constexpr int kWidth = 1001, kHeight = 1499;
    Bytes pal = Palette256();
    if (gray) {
        for (int i = 0; i < 256; ++i) {
            // The gray values run against the index, 255 for index 0, so output holding raw
            // indexes in place of looked-up colours would not match.
            pal[i * 3] = pal[i * 3 + 1] = pal[i * 3 + 2] = static_cast<uint8_t>(255 - i);
        }
    }
    // Neighbouring pixels differ by 7 + y, modulo 256, so the pattern changes from row to row: row
    // 0 goes 0, 7, 14 and row 1 goes 13, 21, 29. Blocks written twice, left out or out of order
    // therefore show up.
    auto pixel = [](int x, int y) { return static_cast<uint8_t>((x * 7 + y * 13 + x * y) & 0xFF); };
    std::vector<Bytes> rows(kHeight, Bytes(kWidth));
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            rows[y][x] = pixel(x, y);
        }
    }
    // The line's padding byte is written as colour 0.
    const Bytes f = Header(8, 1, kWidth, kHeight, pal)
                        .BytesPerLine(kWidth + 1)
                        .Encode(pcxkit::test::Runs::Single)
                        .Pixels(rows)
                        .Trailer(pal)
                        .File();

    std::string head = std::string(gray ? "P5" : "P6") + "\n" + std::to_string(kWidth) + " " +
                       std::to_string(kHeight) + "\n255\n";
    want->assign(head.begin(), head.end());
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            // Points at the three bytes of the pixel's palette entry. For a gray picture they are
            // equal, and the first one is the whole sample.
            const uint8_t* e = &pal[pixel(x, y) * 3];
            want->insert(want->end(), e, e + (gray ? 1 : 3));
        }
    }
    return f;
}

TEST_P(PcxToolLarge, TopnmKeepsEveryPixelAcrossWriteBlocks) {
    const LargeCase& c = GetParam();
    Bytes want;
    Bytes f = LargePicture(c.gray, &want);
    // Holds the test to its premise: a picture that came out small would pass without exercising
    // the large reads and writes.
    ASSERT_GT(f.size(), size_t{1} << 20);

    const std::string in = Write("big.pcx", f);
    Bytes got;
    if (c.standardStreams) {
        Outcome r = Pcx({"topnm", "-", "-"}, in);
        ASSERT_EQ(r.status, 0) << r.err;
        got.assign(r.out.begin(), r.out.end());
    } else {
        Outcome r = Pcx({"topnm", in, Path("big.pnm")});
        ASSERT_EQ(r.status, 0) << r.err;
        got = Read(Path("big.pnm"));
    }
    // The sizes are compared first, and the content as a plain yes or no, because EXPECT_EQ on two
    // vectors of megabytes would try to print them on failure.
    ASSERT_EQ(got.size(), want.size());
    EXPECT_TRUE(got == want) << "the output differs from the picture's pixels";
}

const LargeCase kLargeCases[] = {
    {"ColourFiles", false, false},
    {"ColourStandardStreams", false, true},
    {"GrayFiles", true, false},
};
INSTANTIATE_TEST_SUITE_P(Table, PcxToolLarge, testing::ValuesIn(kLargeCases),
                         [](const testing::TestParamInfo<LargeCase>& i) {
                             return std::string(i.param.name);
                         });

// A large picture is decoded into a file before its data are known to be whole, and into a
// stream only after they were measured: both ways end in the same output and the same words.
class PcxToolLargeLate : public PcxTool {
protected:
    // The large picture with its data cut `missing` bytes before their end, the trailer kept.
    Bytes Cut(size_t missing) const {
        // LargePicture fills this in any case; the cut file has no use for it.
        Bytes want;
        const Bytes whole = LargePicture(false, &want);
        // The bytes are taken from just before the trailer, so the file still ends in a valid
        // palette and only the picture data are short. The count is of encoded bytes, not of
        // pixels, and must not exceed the length of the data.
        const size_t dataEnd = whole.size() - pcxkit::kPcxTrailerSize;
        Bytes f(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(dataEnd - missing));
        f.insert(f.end(), whole.begin() + static_cast<std::ptrdiff_t>(dataEnd), whole.end());
        return f;
    }
    // topnm into a file and into standard output.
    std::pair<Outcome, Outcome> BothWays(const std::string& in,
                                         const std::vector<std::string>& options) {
        // The options go between the command and the paths, and both command lines differ in
        // nothing but OUT, so any difference in the outcome comes from where the output goes.
        std::vector<std::string> args = {"topnm"};
        args.insert(args.end(), options.begin(), options.end());
        std::vector<std::string> toFile = args, toStream = args;
        toFile.insert(toFile.end(), {in, Path("out.pnm")});
        toStream.insert(toStream.end(), {in, "-"});
        // The runs come one after the other because both catch their streams in the same two
        // files. After them out.pnm holds the first run's picture, if it made one, and the second
        // Outcome the streamed one.
        Outcome file = Pcx(toFile);
        return {file, Pcx(toStream)};
    }
    // Counts the entries whose names begin with .pcx, the form of the tool's temporary files.
    // rfind with position 0 matches at the start only, so cut.pcx is not counted.
    size_t Leftovers() const {
        size_t n = 0;
        for (const auto& e : fs::directory_iterator(dir_)) {
            n += e.path().filename().string().rfind(".pcx", 0) == 0;
        }
        return n;
    }
};

TEST_F(PcxToolLargeLate, DataEndingLateAreRefusedLeavingTheOldFile) {
    const std::string in = Write("cut.pcx", Cut(3000));
    // An earlier output of one byte. The refusal comes late, after much of the picture has been
    // decoded, and must still leave this byte in place.
    Write("out.pnm", {9});
    const auto [file, stream] = BothWays(in, {});
    EXPECT_EQ(file.status, 1);
    EXPECT_EQ(stream.status, 1);
    EXPECT_EQ(file.err, stream.err);
    // Only the first digits of the row are fixed. The picture has 1499 rows and the cut is near
    // the end of the data, so the number begins with 14, while the exact row depends on how the
    // pixels were encoded.
    EXPECT_EQ(file.err.rfind("pcx: " + in + ": the picture data end in row 14", 0), 0u) << file.err;
    // Bytes sent to a stream cannot be taken back, so the damage has to be found before the first
    // one is written.
    EXPECT_TRUE(stream.out.empty());
    EXPECT_EQ(Read(Path("out.pnm")), (Bytes{9}));
    EXPECT_EQ(Leftovers(), 0u);
}

TEST_F(PcxToolLargeLate, SalvageOfDataEndingLateIsTheSameEitherWay) {
    const std::string in = Write("cut.pcx", Cut(3000));
    const auto [file, stream] = BothWays(in, {"--salvage"});
    ASSERT_EQ(file.status, 0) << file.err;
    ASSERT_EQ(stream.status, 0) << stream.err;
    EXPECT_EQ(file.err, stream.err);
    EXPECT_NE(file.err.find(": salvaged: the picture data end in row"), std::string::npos);
    const Bytes written = Read(Path("out.pnm"));
    EXPECT_TRUE(written == Bytes(stream.out.begin(), stream.out.end()));
    // P7 is PAM, which can hold an alpha sample; the P6 this picture gives when whole has no way
    // to mark the missing pixels as transparent.
    EXPECT_EQ(std::string(written.begin(), written.begin() + 2), "P7");
}

TEST_F(PcxToolLargeLate, ATrailerAfterTheDataWinsOverOneAtTheEnd) {
    Bytes want;
    Bytes f = LargePicture(false, &want);
    // Padding after the trailer, ending in what looks like another trailer of other colours.
    Bytes other(pcxkit::kPcxTrailerSize, 0x77);
    // With the marker in front, the last bytes of the file have the form of a trailer whose
    // colours are all 77h. A reader that looks only at the end of the file would take them; the
    // expected picture has the colours of the trailer right after the data.
    other[0] = pcxkit::kPcxPaletteMarker;
    f.insert(f.end(), 100, 0x00);
    f.insert(f.end(), other.begin(), other.end());
    const std::string in = Write("padded.pcx", f);
    const auto [file, stream] = BothWays(in, {});
    ASSERT_EQ(file.status, 0) << file.err;
    ASSERT_EQ(stream.status, 0) << stream.err;
    EXPECT_TRUE(Read(Path("out.pnm")) == want);
    EXPECT_TRUE(Bytes(stream.out.begin(), stream.out.end()) == want);
    EXPECT_EQ(Leftovers(), 0u);
}

TEST_F(PcxTool, TopnmToAFullDeviceFailsWithStatus1) {
    if (!fs::exists("/dev/full")) {
        GTEST_SKIP() << "this system has no /dev/full";
    }
    Bytes want;
    const std::string in = Write("big.pcx", LargePicture(false, &want));
    // Pcx() sends standard output to a file, so this command line is put together by hand. Writes
    // to /dev/full fail with ENOSPC.
    std::string cmd =
        Quote(PCX_TOOL_PATH) + " topnm " + Quote(in) + " - > /dev/full 2> " + Quote(Path("stderr"));
    int raw = std::system(cmd.c_str());
    // WEXITSTATUS has a meaning only after a normal exit, so a tool ended by a signal stops the
    // test here.
    ASSERT_TRUE(WIFEXITED(raw));
    EXPECT_EQ(WEXITSTATUS(raw), 1);
    Bytes err = Read(Path("stderr"));
    EXPECT_EQ(std::string(err.begin(), err.end()),
              "pcx: standard output: writing failed: " + std::string(std::strerror(ENOSPC)) + "\n");
}

TEST_F(PcxTool, TopngIsIndexedWithTheFilesPalette) {
    struct Case {
        Bytes file;
        const uint8_t* pixels;
        Bytes palette;
        int depth;
    } cases[] = {{Picture256(), kPixels256, Palette256(), 8},
                 {Picture16(), kPixels16, Palette16(), 4}};
    for (const Case& c : cases) {
        Outcome r = Pcx({"topng", Write("in.pcx", c.file), Path("out.png")});
        ASSERT_EQ(r.status, 0) << r.err;
        Bytes png = Read(Path("out.png"));
        // The next two checks read bytes 24 and 25. These follow the 8-byte signature, the 8 bytes
        // of chunk length and type, and the 4-byte width and height.
        ASSERT_GT(png.size(), 26u);
        EXPECT_EQ(png[24], c.depth);  // IHDR bit depth
        EXPECT_EQ(png[25], 3);        // colour type: palette
        pcxkit::Image image;
        std::string error;
        ASSERT_TRUE(pcxtool::ReadPngImage(png, image, &error)) << error;
        ASSERT_EQ(image.format, pcxkit::PixelFormat::Indexed);
        EXPECT_EQ(image.width, 4);
        EXPECT_EQ(image.height, 2);
        // The palette's array may be longer than the colours in use, so only entries x 3 bytes of
        // it are compared.
        EXPECT_EQ(
            Bytes(image.palette.rgb.begin(), image.palette.rgb.begin() + image.palette.entries * 3),
            c.palette);
        // The reader gives one index per byte whatever the bit depth, so the 4-bit file yields
        // eight bytes here too.
        EXPECT_EQ(image.pixels, Bytes(c.pixels, c.pixels + 8));
    }
}

// A 4 x 2 indexed PNG made with libpng itself.
void WriteIndexedPng(const std::string& path, const uint8_t* pixels, const Bytes& palette,
                     bool interlaced = false) {
    // ASSERT_TRUE returns from the enclosing function, which therefore has to return void; a
    // failure here ends this helper and not the calling test.
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_TRUE(f);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, f);
    // The depth is 8 bits even for a palette of 16 colours or fewer, so frompng cannot pick the
    // kind of PCX from the PNG's bit depth.
    png_set_IHDR(png, info, 4, 2, 8, PNG_COLOR_TYPE_PALETTE,
                 interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // The number of palette entries follows from the bytes passed in: 12 bytes make 4 entries.
    std::vector<png_color> colours(palette.size() / 3);
    for (size_t i = 0; i < colours.size(); ++i) {
        colours[i] = {palette[i * 3], palette[i * 3 + 1], palette[i * 3 + 2]};
    }
    png_set_PLTE(png, info, colours.data(), static_cast<int>(colours.size()));
    png_write_info(png, info);
    // Two rows of four pixels. libpng takes pointers to non-const rows, hence the casts.
    png_bytep rows[2] = {const_cast<png_bytep>(pixels), const_cast<png_bytep>(pixels + 4)};
    // Writes the whole picture in one call and goes through the Adam7 passes itself when the PNG
    // is interlaced, so the same two rows serve both forms.
    png_write_image(png, rows);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
}

// frompng of the same pictures must give the very bytes the toolkit's writer would.
TEST_F(PcxTool, FrompngEncodesByTheWritersRules) {
    struct Case {
        Bytes want;
        const uint8_t* pixels;
        Bytes palette;
        bool interlaced;
    } cases[] = {{Picture256(), kPixels256, Palette256(), false},
                 {Picture16(), kPixels16, Palette16(), false},
                 {Picture256(), kPixels256, Palette256(), true}};
    // The files must agree in header, runs and palette. The first picture uses four colours, yet
    // its PCX is expected with all 256 entries: the palette of an indexed PNG is kept whole. The
    // interlaced PNG has to give the same file as the plain one.
    for (const Case& c : cases) {
        WriteIndexedPng(Path("in.png"), c.pixels, c.palette, c.interlaced);
        Outcome r = Pcx({"frompng", Path("in.png"), Path("out.pcx")});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(Read(Path("out.pcx")), c.want);
    }
}

TEST_F(PcxTool, FrompngRefusesPixelsBeyondThePalette) {
    // With four entries the valid indexes are 0 to 3. The 9 is the last pixel, so every pixel
    // before it is valid, and the message counts its row from 1.
    const uint8_t pixels[8] = {0, 1, 2, 3, 0, 1, 2, 9};
    WriteIndexedPng(Path("in.png"), pixels, Bytes(12, 100));  // four entries
    Outcome r = Pcx({"frompng", Path("in.png"), Path("out.pcx")});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "pcx: " + Path("in.png") +
                         ": a pixel in row 2 uses colour 9 but the palette has only 4 entries\n");
    EXPECT_FALSE(fs::exists(Path("out.pcx")));
}

// A PNG header that claims the largest picture, with almost no data behind it.
TEST_F(PcxTool, FrompngRefusesAPngTooShortForItsSize) {
    const uint8_t pixels[8] = {};
    WriteIndexedPng(Path("in.png"), pixels, Bytes(6, 50));
    Bytes png = Read(Path("in.png"));
    // IHDR width and height (big-endian) at offsets 16 and 20; its checksum follows the data.
    for (size_t at : {size_t{16}, size_t{20}}) {
        // Both fields become 00 00 7F FF, which is 32767, while the compressed data stay those of
        // eight pixels.
        png[at] = 0;
        png[at + 1] = 0;
        png[at + 2] = 0x7F;
        png[at + 3] = 0xFF;
    }
    // The checksum covers the chunk's type and data, 4 + 13 = 17 bytes from offset 12 to 28, and
    // is stored big-endian at 29. Without a new one the PNG would be refused for its checksum and
    // the size would not be tested.
    uint32_t crc = static_cast<uint32_t>(crc32(0, png.data() + 12, 17));
    for (int i = 0; i < 4; ++i) {
        png[29 + i] = static_cast<uint8_t>(crc >> (24 - 8 * i));
    }
    Write("huge.png", png);
    Outcome r = Pcx({"frompng", Path("huge.png"), Path("out.pcx")});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err,
              "pcx: " + Path("huge.png") +
                  ": the PNG is damaged: its data are far too short for 32767 x 32767 pixels\n");
    EXPECT_FALSE(fs::exists(Path("out.pcx")));
}

// An RGB PNG of one colour, black, is a monochrome PCX.
TEST_F(PcxTool, FrompngTakesAnRgbPngToTheSmallestKind) {
    host::Frame rgb;
    rgb.Resize(4, 2);
    ASSERT_TRUE(host::WritePng(Path("rgb.png"), rgb));
    Outcome r = Pcx({"frompng", Path("rgb.png"), Path("out.pcx")});
    ASSERT_EQ(r.status, 0) << r.err;
    Bytes pcx = Read(Path("out.pcx"));
    ASSERT_GT(pcx.size(), 128u);
    EXPECT_EQ(pcxkit::test::HeaderOf(pcx).BitsPerPixel, 1);
    EXPECT_EQ(pcxkit::test::HeaderOf(pcx).NPlanes, 1);
    ASSERT_EQ(Pcx({"topnm", Path("out.pcx"), Path("back.pbm")}).status, 0);
    // In a PBM a set bit is black. Four black pixels fill the high half of each row's byte and the
    // rest is padding, so each row is F0h.
    const std::string pbm = "P4\n4 2\n\xF0\xF0";
    EXPECT_EQ(Read(Path("back.pbm")), Bytes(pbm.begin(), pbm.end()));
}

// The data are one byte sequence: a run that reaches past its row goes on in the next one.
TEST_F(PcxTool, RunsCrossingRowsGoOnIntoTheNextRow) {
    // C6h 07h is six pixels of 7: four fill row 0 and two begin row 1, which 1 and 2 complete. The
    // picture is then whole, and 03h and 04h are the two bytes that info reports as not part of
    // it.
    std::string file = Write("x.pcx", Picture256({0xC6, 0x07, 0x01, 0x02, 0x03, 0x04}));
    Outcome r = Pcx({"topnm", file, Path("x.ppm")});
    ASSERT_EQ(r.status, 0) << r.err;
    const uint8_t pixels[8] = {7, 7, 7, 7, 7, 7, 1, 2};
    EXPECT_EQ(Read(Path("x.ppm")), Ppm(pixels, Palette256()));
    r = Pcx({"info", file});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("2 bytes after the picture data are not part of it"), std::string::npos)
        << r.out;
}

TEST_F(PcxTool, TruncatedDataFailWithoutLeavingOutput) {
    // The second row is missing.
    std::string file =
        Write("cut.pcx", Picture16File().CutAfter(pcxkit::kPcxFileHeaderSize + 5).File());
    // Row 1 is four plain bytes, and the fifth byte kept is C1h, a run count whose value has been
    // cut off. It adds no pixel, so all four pixels of row 2 are reported missing.
    for (const char* command : {"topnm", "topng"}) {
        Write("out", {9});
        Outcome r = Pcx({command, file, Path("out")});
        EXPECT_EQ(r.status, 1) << command;
        EXPECT_EQ(r.err, "pcx: " + file +
                             ": the picture data end in row 2 of 2: 1 whole row is there, 4 "
                             "pixels are missing; --salvage converts what is there\n")
            << command;
        EXPECT_EQ(Read(Path("out")), (Bytes{9})) << command;
        size_t leftovers = 0;
        for (const auto& e : fs::directory_iterator(dir_)) {
            // Looks for names that begin with "out.", such as a temporary file named after the
            // output. The output itself is "out" without a dot and is not counted.
            leftovers += e.path().filename().string().rfind("out.", 0) == 0;
        }
        EXPECT_EQ(leftovers, 0u) << command;
    }
}

// ---- info ----------------------------------------------------------------------------------

TEST_F(PcxTool, InfoDescribesAGoodFile) {
    Outcome r = Pcx({"info", Write("a.pcx", Picture256()), Write("b.pcx", Picture16())});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    // Each text is looked for by itself, so the test does not fix the order of the lines. The
    // window's corners are inclusive, which is why a 4 x 2 picture ends at 3,1.
    for (const char* line :
         {"a.pcx:\n", "  bits per pixel: 8\n", "  bytes per line: 4\n",
          "  window:         0,0 to 3,1\n", "  kind:           256 colours, one byte per pixel\n",
          "  size:           4 x 2\n", "  palette:        256 colours in the trailer\n",
          "  problems:       none\n", "b.pcx:\n", "16 colours in four bit planes",
          "  palette:        the header's 16 colours\n"}) {
        EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
    }
}

struct BadFile {
    const char* name;
    // Gets the builder of the sound 256-colour picture and changes it, so a case lists only what
    // differs from a good file.
    void (*damage)(PcxBuilder&);
    // The start of the message after "pcx: FILE: "; the tool may add more on the same line.
    const char* problem;
};

// For uncompressed_too_short the six encoded bytes 01 C2 C8 03 C4 00 are read as plain pixels:
// four make row 1 and two begin row 2, so two are missing. The trailer behind them must not be
// taken for pixels.
const BadFile kBadFiles[] = {
    {"empty", [](PcxBuilder& b) { b.CutAfter(0); }, "the file is empty"},
    {"not_pcx", [](PcxBuilder& b) { b.Manufacturer('G'); },
     "not a PCX file (its first byte is 47h, not 0Ah)"},
    {"short_header", [](PcxBuilder& b) { b.CutAfter(60); },
     "the file ends inside the 128-byte header, after 60 bytes"},
    {"encoding_2", [](PcxBuilder& b) { b.Encoding(2); },
     "its encoding is 2; PCX pictures are run-length encoded (1) or uncompressed (0)"},
    {"eight_bits_two_planes", [](PcxBuilder& b) { b.NPlanes(2); },
     "8 bits per pixel in 2 planes is no kind of PCX picture"},
    {"two_bits_two_planes", [](PcxBuilder& b) { b.BitsPerPixel(2).NPlanes(2); },
     "2 bits per pixel in 2 planes is no kind of PCX picture"},
    {"uncompressed_too_short", [](PcxBuilder& b) { b.Encoding(0); },
     "the picture data end in row 2 of 2: 1 whole row and 2 of the 4 pixels of row 2 are "
     "there, 2 pixels are missing"},
    {"empty_window", [](PcxBuilder& b) { b.XMax(-1); }, "its window 0,0 to -1,1 holds no pixels"},
    {"short_lines", [](PcxBuilder& b) { b.BytesPerLine(3); },
     "its BytesPerLine of 3 holds fewer than the 4 pixels of a row"},
    {"zero_lines", [](PcxBuilder& b) { b.BytesPerLine(0); },
     "its BytesPerLine of 0 is outside 1 to 32767"},
    // Just under the pixel limit topnm and topng have by default.
    {"huge_picture", [](PcxBuilder& b) { b.XMax(8000).YMax(8000).BytesPerLine(8001); },
     "the picture data end in row 1 of 8001"},
};

class PcxToolBadFile : public PcxTool, public testing::WithParamInterface<BadFile> {};

TEST_P(PcxToolBadFile, IsReportedInOneLineWithStatus1) {
    PcxBuilder b = Picture256File();
    GetParam().damage(b);
    std::string file = Write("bad.pcx", b.File());
    std::string line = "pcx: " + file + ": " + GetParam().problem;
    for (const char* command : {"info", "topnm", "topng"}) {
        std::vector<std::string> args = {command, file};
        // info takes nothing but files, so a second path would be read as another picture; only
        // the converters get an output.
        if (std::string(command) != "info") {
            args.push_back(Path("out"));
        }
        Outcome r = Pcx(args);
        EXPECT_EQ(r.status, 1) << command;
        EXPECT_EQ(r.err.rfind(line, 0), 0u) << command << ": " << r.err;
        // The first line break is also the last character, so the message is exactly one line.
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << command << ": " << r.err;
        EXPECT_FALSE(fs::exists(Path("out"))) << command;
    }
}

INSTANTIATE_TEST_SUITE_P(Table, PcxToolBadFile, testing::ValuesIn(kBadFiles),
                         [](const testing::TestParamInfo<BadFile>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(PcxTool, InfoGoesOnAfterABadFile) {
    // The missing file comes first, so the good one is reached only if info goes on. Its success
    // does not clear the failure: the status is still 1.
    Outcome r = Pcx({"info", Path("missing.pcx"), Write("a.pcx", Picture256())});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err,
              "pcx: " + Path("missing.pcx") + ": it cannot be opened: No such file or directory\n");
    EXPECT_NE(r.out.find("a.pcx:\n"), std::string::npos);
    EXPECT_NE(r.out.find("problems:       none"), std::string::npos);
}

// ---- command line --------------------------------------------------------------------------

struct CommandLine {
    std::vector<std::string> args;
    int status;
    const char* says;
};

TEST_F(PcxTool, CommandLineMistakesGiveStatus2) {
    // The files named here do not exist, and no message says so: the command line is judged before
    // any file is opened. An option may stand before the command and is still checked against what
    // that command takes.
    const CommandLine cases[] = {
        {{}, 2, "pcx: no command given; see 'pcx --help'\n"},
        {{"show", "a.pcx"}, 2, "pcx: unknown command 'show'; see 'pcx --help'\n"},
        {{"topnm", "a.pcx"}, 2, "pcx: topnm needs IN and OUT, got 1 argument; see 'pcx --help'\n"},
        {{"frompng", "a", "b", "c"},
         2,
         "pcx: frompng needs IN and OUT, got 3 arguments; see 'pcx --help'\n"},
        {{"info"}, 2, "pcx: info needs at least one FILE; see 'pcx --help'\n"},
        {{"info", "-v", "a.pcx"}, 2, "pcx: unknown option '-v'; see 'pcx --help'\n"},
        {{"--verbose"}, 2, "pcx: unknown option '--verbose'; see 'pcx --help'\n"},
        {{"--max-pixels", "5", "info", "a"},
         2,
         "pcx: info takes no option --max-pixels; see 'pcx --help'\n"},
        {{"topng", "--max-pixels", "x", "a", "b"},
         2,
         "pcx: --max-pixels needs a number of pixels from 1 up, not 'x'; see 'pcx --help'\n"},
        {{"frompng", "--max-pixels", "0", "a", "b"},
         2,
         "pcx: --max-pixels needs a number of pixels from 1 up, not '0'; see 'pcx --help'\n"},
        {{"topnm", "--page", "2", "--all-pages", "a", "b"},
         2,
         "pcx: --page and --all-pages exclude each other; see 'pcx --help'\n"},
    };
    for (const CommandLine& c : cases) {
        Outcome r = Pcx(c.args);
        EXPECT_EQ(r.status, c.status) << c.says;
        EXPECT_EQ(r.err, c.says);
        EXPECT_EQ(r.out, "");
    }
    Outcome help = Pcx({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind("Usage: pcx COMMAND", 0), 0u) << help.out;
    EXPECT_NE(help.out.find("pcx --version"), std::string::npos) << help.out;
    EXPECT_EQ(help.err, "");
}

TEST_F(PcxTool, VersionIsTheToolkitsReleaseWhereverItStands) {
    // a.pcx does not exist and topnm lacks both its arguments, so --version has to win over
    // reading files and over the argument count.
    const std::vector<std::string> lines[] = {
        {"--version"},
        {"info", "a.pcx", "--version"},
        {"topnm", "--version"},
    };
    for (const std::vector<std::string>& args : lines) {
        Outcome r = Pcx(args);
        EXPECT_EQ(r.status, 0) << args.size();
        EXPECT_EQ(r.out, std::string("pcx (pcxkit) ") + pcxkit::kVersion + "\n");
        EXPECT_EQ(r.err, "");
    }
    // Three numbers and nothing after them: the form packaging tools compare.
    unsigned major = 0, minor = 0, patch = 0;
    // Takes any character after the third number. For 1.2.3 the scan stops with three values;
    // something like 1.2.3-rc would give four and fail.
    char after = 0;
    EXPECT_EQ(std::sscanf(pcxkit::kVersion, "%u.%u.%u%c", &major, &minor, &patch, &after), 3)
        << pcxkit::kVersion;
}

// ---- other PCX software --------------------------------------------------------------------

bool Installed(const char* program) {
    // The shell's command -v fails when it finds no such program, so a missing peer leads to a
    // skipped test and not to a failed one.
    std::string cmd = std::string("command -v ") + program + " > /dev/null 2>&1";
    return std::system(cmd.c_str()) == 0;
}

TEST_F(PcxTool, NetpbmReadsTheSamePixels) {
    if (!Installed("pcxtoppm")) {
        GTEST_SKIP() << "netpbm is not installed";
    }
    for (const Bytes& file : {Picture256(), Picture16()}) {
        std::string in = Write("in.pcx", file);
        ASSERT_EQ(Pcx({"topnm", in, Path("ours.ppm")}).status, 0);
        std::string cmd =
            "pcxtoppm " + Quote(in) + " > " + Quote(Path("theirs.ppm")) + " 2>/dev/null";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
        EXPECT_EQ(Read(Path("ours.ppm")), Read(Path("theirs.ppm")));
    }
}

TEST_F(PcxTool, FilesFromNetpbmAreReadToTheSamePixels) {
    // The first program writes the file and the second gives the pixels to compare with, so both
    // are needed.
    if (!Installed("ppmtopcx") || !Installed("pcxtoppm")) {
        GTEST_SKIP() << "netpbm is not installed";
    }
    // A 5 x 3 picture of 12 colours, so ppmtopcx writes planes, and one of 40 for 8 bits.
    for (int colours : {12, 40}) {
        std::string ppm = "P3\n5 3\n255\n";
        for (int i = 0; i < 15; ++i) {
            int c = (i * 7) % colours;
            // The factors keep the samples within 0 to 255 for the largest c, 39: 234, 60 and 117.
            // P3 is the text form, so the numbers are written as digits.
            ppm += std::to_string(c * 6) + " " + std::to_string(255 - c * 5) + " " +
                   std::to_string(c * 3) + "\n";
        }
        Write("in.ppm", Bytes(ppm.begin(), ppm.end()));
        std::string cmd = "ppmtopcx " + Quote(Path("in.ppm")) + " > " + Quote(Path("in.pcx")) +
                          " 2>/dev/null && pcxtoppm " + Quote(Path("in.pcx")) + " > " +
                          Quote(Path("theirs.ppm")) + " 2>/dev/null";
        // The two programs are joined by &&, so a status of 0 means that both the writing and the
        // reading back succeeded.
        ASSERT_EQ(std::system(cmd.c_str()), 0);
        Outcome r = Pcx({"topnm", Path("in.pcx"), Path("ours.ppm")});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(Read(Path("ours.ppm")), Read(Path("theirs.ppm"))) << colours << " colours";
    }
}

// ---- pages, batches, salvage ---------------------------------------------------------------

Bytes Dcx(const std::vector<Bytes>& pages) {
    // Four bytes of magic and a table of 1024 offsets of four bytes, 4100 bytes in all, so the
    // first page starts at 4100. The table begins as zeros, and the first zero after the pages'
    // offsets ends the list.
    Bytes d(4 + 4 * 1024, 0);
    const uint8_t magic[4] = {0xB1, 0x68, 0xDE, 0x3A};
    std::copy(magic, magic + 4, d.begin());
    size_t offset = d.size();
    for (size_t i = 0; i < pages.size(); ++i) {
        for (int b = 0; b < 4; ++b) {
            // Offsets are little-endian from the start of the file: 4100 is 1004h and is stored as
            // 04 10 00 00.
            d[4 + i * 4 + b] = static_cast<uint8_t>(offset >> (8 * b));
        }
        // The pages are appended below in the same order with nothing between them, so each one
        // starts where the one before ends.
        offset += pages[i].size();
    }
    for (const Bytes& p : pages) {
        d.insert(d.end(), p.begin(), p.end());
    }
    return d;
}

TEST_F(PcxTool, DcxPagesAreListedAndConvertedOneOrAll) {
    std::string file = Write("two.dcx", Dcx({Picture256(), Picture16()}));
    Outcome r = Pcx({"info", file});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("DCX file of 2 pages"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("two.dcx page 2:\n"), std::string::npos) << r.out;
    r = Pcx({"topnm", file, Path("x.ppm")});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "pcx: " + file +
                         ": it is a DCX file of 2 pages; choose one with --page N or all of them "
                         "with --all-pages\n");
    ASSERT_EQ(Pcx({"topnm", "--page", "2", file, Path("x.ppm")}).status, 0);
    EXPECT_EQ(Read(Path("x.ppm")), Ppm(kPixels16, Palette16()));
    // With all pages asked for, OUT is a pattern: the page number, counted from 1, goes before the
    // extension, and p.ppm becomes p-1.ppm and p-2.ppm.
    ASSERT_EQ(Pcx({"topnm", "--all-pages", file, Path("p.ppm")}).status, 0);
    EXPECT_EQ(Read(Path("p-1.ppm")), Ppm(kPixels256, Palette256()));
    EXPECT_EQ(Read(Path("p-2.ppm")), Ppm(kPixels16, Palette16()));
    // frompng puts pictures together into a DCX file that reads back page by page.
    ASSERT_EQ(Pcx({"frompng", "--dcx", Path("back.dcx"), Path("p-1.ppm"), Path("p-2.ppm")}).status,
              0);
    // The way back is checked by pixels and not by the bytes of the DCX file, since the PPMs carry
    // colours but not the original palettes.
    ASSERT_EQ(Pcx({"topnm", "--all-pages", Path("back.dcx"), Path("q.ppm")}).status, 0);
    EXPECT_EQ(Read(Path("q-1.ppm")), Read(Path("p-1.ppm")));
    EXPECT_EQ(Read(Path("q-2.ppm")), Read(Path("p-2.ppm")));
}

TEST_F(PcxTool, SalvageWritesWhatIsThereAndSaysSo) {
    // The first row's four plane bytes are stored without runs, so 128 + 4 ends the file exactly
    // between the two rows.
    const Bytes cut = Picture16File().CutAfter(128 + 4).File();  // the second row is missing
    std::string file = Write("cut.pcx", cut);
    Outcome r = Pcx({"topnm", "--salvage", file, Path("out.pam")});
    // A salvaged picture counts as a success; only the line on standard error tells it from a
    // whole one.
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "pcx: " + file +
                         ": salvaged: the picture data end in row 2 of 2: 1 whole row is there, 4 "
                         "pixels are missing; the missing pixels are transparent\n");
    std::string head = "P7\nWIDTH 4\nHEIGHT 2\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n";
    Bytes want(head.begin(), head.end());
    Bytes pal = Palette16();
    for (int i = 0; i < 4; ++i) {
        want.insert(want.end(), pal.begin() + kPixels16[i] * 3, pal.begin() + kPixels16[i] * 3 + 3);
        // The pixels that were in the file are opaque.
        want.push_back(255);
    }
    // The missing row is 4 pixels of 4 samples, 16 zero bytes, so its alpha is 0 as well.
    want.resize(want.size() + 16, 0);
    EXPECT_EQ(Read(Path("out.pam")), want);
}

// A PAM's tuple type says what its samples mean: one frompng does not know is refused by name,
// never read as gray or colour; without one, the depth tells.
TEST_F(PcxTool, FrompngReadsAPamOnlyOfATupleTypeItKnows) {
    struct Case {
        const char* tuple;  // the TUPLTYPE line, or empty for none
        int depth;
        const char* error;  // after "pcx: FILE: ", empty when the picture is read
    };
    const Case cases[] = {
        {"TUPLTYPE CMYK\n", 4,
         "its tuple type CMYK is none frompng reads (BLACKANDWHITE, GRAYSCALE or RGB, each also "
         "with _ALPHA)"},
        {"TUPLTYPE RGB\n", 4, "its tuple type RGB has 3 samples a pixel, not the 4 its DEPTH says"},
        {"TUPLTYPE RGB_ALPHA\n", 4, ""},
        {"TUPLTYPE GRAYSCALE\n", 1, ""},
        {"", 3, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.tuple) + " depth " + std::to_string(c.depth));
        // One pixel of depth zero samples. The string is built from a count because a literal
        // would end at its first zero byte.
        const std::string pam = "P7\nWIDTH 1\nHEIGHT 1\nDEPTH " + std::to_string(c.depth) +
                                "\nMAXVAL 255\n" + c.tuple + "ENDHDR\n" +
                                std::string(static_cast<size_t>(c.depth), '\0');
        const std::string file = Write("in.pam", Bytes(pam.begin(), pam.end()));
        // An earlier output, to show that a refused PAM leaves it as it was and an accepted one
        // replaces it.
        const std::string out = Write("out.pcx", Bytes{'o', 'l', 'd'});
        const Outcome r = Pcx({"frompng", file, out});
        if (*c.error) {
            EXPECT_EQ(r.status, 1);
            EXPECT_EQ(r.err, "pcx: " + file + ": " + c.error + "\n");
            EXPECT_EQ(Read(out), (Bytes{'o', 'l', 'd'}));
        } else {
            EXPECT_EQ(r.status, 0) << r.err;
            EXPECT_GT(Read(out).size(), 128u);
        }
    }
}

TEST_F(PcxTool, ABatchConvertsEveryGoodFileAndNamesEachBadOne) {
    fs::create_directories(Path("out"));
    std::vector<std::string> args = {"topng", "-o", Path("out")};
    for (int i = 0; i < 12; ++i) {
        const std::string name = std::string("p").append(std::to_string(i)).append(".pcx");
        // Even numbers are 256-colour files and odd ones 16-colour files, so the batch mixes both
        // kinds.
        args.push_back(Write(name, i % 2 ? Picture16() : Picture256()));
    }
    args.push_back(Write("bad.pcx", {1, 2, 3}));
    Outcome r = Pcx(args);
    // One bad file sets the status for the whole batch, though the other twelve are converted.
    // Standard error must hold the bad file's line and nothing else.
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err,
              "pcx: " + Path("bad.pcx") + ": not a PCX file (its first byte is 01h, not 0Ah)\n");
    for (int i = 0; i < 12; ++i) {
        // With -o each output takes its input's name, with .png for the extension, in the given
        // directory.
        EXPECT_TRUE(fs::exists(Path("out/p" + std::to_string(i) + ".png"))) << i;
    }
    EXPECT_FALSE(fs::exists(Path("out/bad.png")));
}

TEST_F(PcxTool, InfoAsJsonListsThePalette) {
    Outcome r = Pcx({"info", "--json", "--palette", Write("b.pcx", Picture16())});
    ASSERT_EQ(r.status, 0) << r.err;
    // Parts of the text are looked for, not the whole output, so further fields may be added. The
    // palette begins with #0000ff because entry 0 of Palette16 is 0, 0, 255.
    for (const char* part : {"\"container\": \"pcx\"", "\"kind\": \"16\"", "\"width\": 4",
                             "\"source\": \"header\", \"entries\": 16", "\"colours\": [\"#0000ff\"",
                             "\"problem\": null"}) {
        EXPECT_NE(r.out.find(part), std::string::npos) << part << "\n" << r.out;
    }
}

}  // namespace
