// The viewer's PCX loader on its own: what it refuses and why, the DIB geometry, the decoding
// corner cases, the colours, and that it gives back everything it took.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/win/windows.h"
#include "programs/viewer/pcx_dib.h"
#include "tests/viewer/pcx_fixture.h"

namespace {

using namespace lookit;
using namespace lookit_test;
namespace fs = std::filesystem;

// Writes small PCX files to a directory of the test's own and runs the viewer's loader over them,
// either whole or one decoder method at a time. Whole loads go through Load, which opens the file,
// asks for the bitmap and palette and copies the error text; Pixels then reads the bitmap back and
// Release deletes the handles. Tests of single steps get a decoder from DecoderOver, which borrows
// from the file object the fixture holds, so the decoder must go before that file does. The
// fixture compares the counts of live GDI objects and global blocks before and after each test, so
// a handle left unreleased fails it.
struct LoadResult {
    bool opened = false;
    win::HBITMAP bitmap = 0;
    win::HPALETTE palette = 0;
    std::string error;
};

// The file object dies on return while the handles live on, so the caller owns both and passes the
// result to Release. The error text is shared by all loads and is copied before another can change
// it; the tests judge it just where no bitmap came back.
LoadResult Load(const fs::path& path) {
    LoadResult r;
    auto file = MakeObject<TPcxDibFile>(path.string().c_str());
    r.opened = file != nullptr;
    if (file) {
        file->MakeBitmap(r.bitmap, r.palette);
    }
    r.error = ErrorText;
    return r;
}

// Either handle may be there without the other, as when the palette is made and the bitmap then
// fails. Zeroing both makes a second call harmless.
void Release(LoadResult& r) {
    if (r.bitmap) {
        win::DeleteObject(r.bitmap);
    }
    if (r.palette) {
        win::DeleteObject(r.palette);
    }
    r.bitmap = r.palette = 0;
}

// The bitmap's pixels as a screen would show them, rows top down.
std::vector<std::vector<win::COLORREF>> Pixels(win::HBITMAP bitmap) {
    win::BITMAP bm{};
    win::GetObject(bitmap, sizeof bm, &bm);
    win::HDC dc = win::CreateCompatibleDC(0);
    win::HGDIOBJ old = win::SelectObject(dc, bitmap);
    std::vector<std::vector<win::COLORREF>> rows(bm.bmHeight);
    for (int y = 0; y < bm.bmHeight; ++y) {
        for (int x = 0; x < bm.bmWidth; ++x) {
            rows[y].push_back(win::GetPixel(dc, x, y));
        }
    }
    // GDI does not delete a bitmap that is still selected into a device context, so the old one
    // goes back first; otherwise Release would fail later.
    win::SelectObject(dc, old);
    win::DeleteDC(dc);
    return rows;
}

// A COLORREF keeps red in its lowest byte: 255, 128, 0 becomes 000080FFh, the form GetPixel
// returns.
win::COLORREF Ref(const Rgb& c) { return win::RGB(c.r, c.g, c.b); }

class LoaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = FreshDir(::testing::UnitTest::GetInstance()->current_test_info()->name());
        // The counts at the start are kept because the tests ask for no change, not for zero.
        gdiAtStart = win::LiveGdiObjects();
        blocksAtStart = win::LiveGlobalBlocks();
        limitAtStart = win::GlobalMemoryLimit();
    }
    void TearDown() override {
        // The limit belongs to the whole process, so a test that lowers it need not restore it
        // itself. The file member is still alive during the checks below, so anything it holds is
        // counted as well.
        win::SetGlobalMemoryLimit(limitAtStart);
        EXPECT_EQ(win::LiveGdiObjects(), gdiAtStart) << "a GDI object was left behind";
        EXPECT_EQ(win::LiveGlobalBlocks(), blocksAtStart) << "a global block was left behind";
        fs::remove_all(dir);
    }
    fs::path Write(const std::string& name, const std::vector<uint8_t>& bytes) {
        fs::path p = dir / name;
        WriteFile(p, bytes);
        return p;
    }
    // A decoder over the encoded bytes of a picture with the given header fields.
    template <class Decoder>
    std::unique_ptr<Decoder> DecoderOver(const PcxBuilder& fields) {
        fs::path p = Write("decode.pcx", fields.File());
        file = MakeObject<TPcxDibFile>(p.string().c_str());
        if (!file) {
            return nullptr;
        }
        // The decoder gets the file's handle and a plain pointer to its header, which is why the
        // file stays in the fixture. Calling this again replaces that file, so an earlier decoder
        // must be gone by then.
        return MakeObject<Decoder>(file->FileHandle, file->Header.get());
    }

    fs::path dir;
    int gdiAtStart = 0;
    int blocksAtStart = 0;
    win::DWORD limitAtStart = 0;
    std::unique_ptr<TPcxDibFile> file;
};

// ---------------------------------------------------------------------------------------------
// What the loader refuses, and the words it finds for it

struct FailureCase {
    const char* name;
    std::vector<uint8_t> bytes;  // empty: the file does not exist
    const char* expected;
    bool opens;  // the file passes the constructor and fails in MakeBitmap
};

// A sound picture with colour index 1 in each pixel, from which the failure tests start before
// they spoil single header fields.
PcxBuilder Plain256(int width, int height) {
    std::vector<std::vector<uint8_t>> lines(height, std::vector<uint8_t>(width, 1));
    return Picture256(lines, TestPalette());
}

std::vector<FailureCase> FailureCases() {
    std::vector<FailureCase> cases;
    cases.push_back({"missing file", {}, kUnableToOpen, false});
    // All bytes are 10, the right first byte of a PCX file, so it is the length that fails: the
    // header alone takes 128 bytes.
    cases.push_back({"40-byte file", std::vector<uint8_t>(40, 10), kFileReadError, false});
    PcxBuilder s = Plain256(4, 2);
    s.Manufacturer(5);
    cases.push_back({"first byte 5", s.File(), kNotPcx, false});
    s = Plain256(4, 2);
    s.NPlanes(3);
    cases.push_back({"24-bit picture", s.File(), kNotPcx, true});
    // One bit a pixel with a plane count other than 4 is refused, here with 1 and below with 3.
    // Both pass the constructor, so the refusal comes from MakeBitmap.
    s = Picture16({{1, 0, 1, 0}}, TestColors16());
    s.NPlanes(1);
    cases.push_back({"2-colour picture", s.File(), kNotPcx, true});
    s = Picture16({{1, 0, 1, 0}}, TestColors16());
    s.NPlanes(3);
    cases.push_back({"three-plane picture", s.File(), kNotPcx, true});
    s = Plain256(4, 2);
    s.XMax(-1);  // width 0
    cases.push_back({"no columns", s.File(), kDibCreationError, true});
    s = Plain256(4, 2);
    // The last row stays at 1, so the height is 1 - 5 + 1 = -3.
    s.YMin(5);  // height below 1
    cases.push_back({"rows upside down", s.File(), kDibCreationError, true});
    return cases;
}

TEST_F(LoaderTest, EachFailureNamesItsStepAndKeepsNothing) {
    for (const FailureCase& c : FailureCases()) {
        SCOPED_TRACE(c.name);
        fs::path p = dir / "case.pcx";
        // The cases share one path, so the file of the case before has to go, or the missing file
        // would be found.
        fs::remove(p);
        if (!c.bytes.empty()) {
            WriteFile(p, c.bytes);
        }
        LoadResult r = Load(p);
        EXPECT_EQ(r.opened, c.opens);
        EXPECT_EQ(r.bitmap, 0);
        EXPECT_STREQ(r.error.c_str(), c.expected);
        Release(r);
    }
}

TEST_F(LoaderTest, PictureLargerThanGlobalMemoryIsADibCreationError) {
    // 4000 x 4000 at one byte a pixel cannot have its pixel block in 8 MB.
    PcxBuilder s = Plain256(4, 2);
    // The header now promises 16000000 bytes of pixels against a limit of 8388608, while the file
    // itself stays small.
    s.XMax(3999);
    s.YMax(3999);
    s.BytesPerLine(4000);
    fs::path p = Write("huge.pcx", s.File());
    win::SetGlobalMemoryLimit(8u * 1024 * 1024);
    LoadResult r = Load(p);
    EXPECT_TRUE(r.opened);
    EXPECT_EQ(r.bitmap, 0);
    EXPECT_EQ(r.palette, 0) << "no palette is made before the pixel block";
    EXPECT_STREQ(r.error.c_str(), kDibCreationError);
}

TEST_F(LoaderTest, BitmapThatDoesNotFitHandsOverThePaletteOnly) {
    // The 1.5 MB pixel block fits, the screen-compatible bitmap of three bytes a pixel does not.
    PcxBuilder s = Plain256(4, 2);
    s.XMax(1199);
    s.YMax(1199);
    s.BytesPerLine(1200);
    fs::path p = Write("wide.pcx", s.File());
    // The limit of 3145728 bytes lies between the two blocks: 1200 * 1200 = 1440000 for the pixels
    // and three times that, 4320000, for the bitmap.
    win::SetGlobalMemoryLimit(3u * 1024 * 1024);
    LoadResult r = Load(p);
    EXPECT_EQ(r.bitmap, 0);
    // The palette was made before the bitmap failed and already belongs to the caller, who must
    // delete it although the load failed.
    EXPECT_NE(r.palette, 0);
    EXPECT_STREQ(r.error.c_str(), kDibCreationError);
    Release(r);
}

TEST_F(LoaderTest, LoadingAndReleasingManyTimesLeavesNothingBehind) {
    fs::path good = Write("good.pcx", Plain256(5, 3).File());
    PcxBuilder bad = Plain256(4, 2);
    // Three planes are refused after the file has been opened, so each round goes through both a
    // full load and one that stops partway.
    bad.NPlanes(3);
    fs::path wrong = Write("wrong.pcx", bad.File());
    for (int i = 0; i < 50; ++i) {
        LoadResult a = Load(good);
        ASSERT_NE(a.bitmap, 0);
        Release(a);
        LoadResult b = Load(wrong);
        Release(b);
    }
}

// ---------------------------------------------------------------------------------------------
// Geometry

TEST_F(LoaderTest, RowBytesFollowTheBitCount) {
    struct Case {
        bool sixteen;
        int16_t xMin, xMax;
        int32_t width, rowBytes;
    };
    // Rows are rounded up to whole bytes, then to a multiple of four. At 4 bits, 9 pixels take 5
    // bytes and so 8, and 641 take 321 and so 324; at 8 bits, 641 become 644. The windows from 10
    // to 19 show that the width is xMax - xMin + 1, not xMax + 1.
    const Case cases[] = {
        {true, 0, 8, 9, 8},      {true, 0, 640, 641, 324}, {false, 0, 640, 641, 644},
        {false, 10, 19, 10, 12}, {true, 10, 19, 10, 8},    {false, 0, 3, 4, 4},
        {true, 0, 0, 1, 4},      {false, 0, 0, 1, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << (c.sixteen ? "16" : "256") << " colours, width " << c.width);
        PcxBuilder s = c.sixteen ? Picture16({{0}}, TestColors16()) : Plain256(1, 1);
        s.XMin(c.xMin);
        s.XMax(c.xMax);
        std::unique_ptr<TDibDecoder> d;
        if (c.sixteen) {
            d = DecoderOver<TDib16Decoder>(s);
        } else {
            d = DecoderOver<TDib256Decoder>(s);
        }
        ASSERT_TRUE(d);
        EXPECT_EQ(d->Width, c.width);
        EXPECT_EQ(d->RowBytes(), c.rowBytes);
        // The decoder goes first because it still points into the file's header.
        d.reset();
        file.reset();
    }
    // A length that is already a multiple of four gets no padding, and zero stays zero.
    EXPECT_EQ(AlignRow(0), 0);
    EXPECT_EQ(AlignRow(5), 8);
}

TEST_F(LoaderTest, FirstFileLineIsTheTopOfThe256ColourBitmap) {
    auto pal = TestPalette();
    // A DIB of positive height stores its bottom row first, so the two unlike lines would show a
    // missing flip. Five pixels also leave three bytes of padding in each 8-byte row, which must
    // not shift the next one.
    std::vector<std::vector<uint8_t>> lines = {{1, 2, 3, 4, 5}, {200, 201, 202, 203, 204}};
    fs::path p = Write("p256.pcx", Picture256(lines, pal).File());
    LoadResult r = Load(p);
    ASSERT_NE(r.bitmap, 0) << r.error;
    auto px = Pixels(r.bitmap);
    ASSERT_EQ(px.size(), 2u);
    for (int y = 0; y < 2; ++y) {
        ASSERT_EQ(px[y].size(), 5u);
        for (int x = 0; x < 5; ++x) {
            EXPECT_EQ(px[y][x], Ref(pal[lines[y][x]])) << x << "," << y;
        }
    }
    Release(r);
}

TEST_F(LoaderTest, SixteenColourPlanesBecomeTheHeaderColours) {
    auto colors = TestColors16();
    // Nine columns cross a plane byte; every index appears, the top line first.
    std::vector<std::vector<uint8_t>> lines = {{0, 1, 2, 3, 4, 5, 6, 7, 8},
                                               {15, 14, 13, 12, 11, 10, 9, 8, 15},
                                               {9, 9, 0, 15, 5, 10, 3, 12, 6}};
    PcxBuilder s = Picture16(lines, colors);
    s.Version(3);  // neither the version nor the palette information matters here
    s.PaletteInfo(2);
    fs::path p = Write("p16.pcx", s.File());
    LoadResult r = Load(p);
    ASSERT_NE(r.bitmap, 0) << r.error;
    auto px = Pixels(r.bitmap);
    ASSERT_EQ(px.size(), 3u);
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 9; ++x) {
            EXPECT_EQ(px[y][x], Ref(colors[lines[y][x]])) << x << "," << y;
        }
    }
    Release(r);
}

// ---------------------------------------------------------------------------------------------
// Run-length decoding

struct RunCase {
    const char* name;
    // The number of bytes one UnpackLine call must deliver, whatever the picture's width is.
    int16_t bytesPerLine;
    std::vector<uint8_t> data;
    std::vector<std::vector<uint8_t>> lines;  // what the first lines decode to
};

// A line long enough for the decoder to take its data many bytes at a time: literals and runs
// of every length, the data ending after 155 of its 300 bytes.
std::vector<uint8_t> LongLineData() {
    std::vector<uint8_t> data;
    // Each round gives a single byte, at most 117 and so below 0C0h, then a pair with a count of 0
    // to 6. The pair values go from 0F0h down to 0C9h and look like counts themselves, so a
    // decoder that loses step by one byte goes wrong at once. A count of 0 comes up at i = 0, 7,
    // 14, 21, 28 and 35.
    for (int i = 0; i < 40; ++i) {
        data.push_back(static_cast<uint8_t>(i * 3));
        data.push_back(static_cast<uint8_t>(0xC0 + i % 7));
        data.push_back(static_cast<uint8_t>(0xF0 - i));
    }
    return data;
}

std::vector<std::vector<uint8_t>> LongLineLines() {
    std::vector<uint8_t> line;
    for (int i = 0; i < 40; ++i) {
        line.push_back(static_cast<uint8_t>(i * 3));
        line.insert(line.end(), static_cast<size_t>(i % 7), static_cast<uint8_t>(0xF0 - i));
    }
    // The data gives 40 single bytes and 115 from runs; the other 145 bytes must be zero, and so
    // must the whole next line.
    line.resize(300, 0);
    return {line, std::vector<uint8_t>(300, 0)};
}

TEST_F(LoaderTest, RunLengthCornerCases) {
    // A count of 0 still uses up its value byte, so C0 41 05 gives 05 alone. A run of five in a
    // line of three loses its last two bytes instead of carrying them over, so the next line
    // begins with 09. FF 33 C7 33 gives 63 + 7 = 70 bytes.
    const RunCase cases[] = {
        {"count 0 writes nothing", 1, {0xC0, 0x41, 0x05}, {{0x05}}},
        {"C1 00 writes one zero", 2, {0xC1, 0x00, 0x07}, {{0x00, 0x07}}},
        {"a run is cut at the line's end",
         3,
         {0xC5, 0x22, 0x09, 0x0A, 0x0B},
         {{0x22, 0x22, 0x22}, {0x09, 0x0A, 0x0B}}},
        {"63-long runs and a rest", 70, {0xFF, 0x33, 0xC7, 0x33}, {std::vector<uint8_t>(70, 0x33)}},
        {"a byte of 192 or more travels as a pair", 2, {0xC1, 0xC7, 0xC1, 0xFF}, {{0xC7, 0xFF}}},
        {"a file ending early leaves the rest blank",
         4,
         {0x01, 0x02},
         {{1, 2, 0, 0}, {0, 0, 0, 0}}},
        {"a run missing its value byte at the end", 2, {0x03, 0xC4}, {{3, 0}}},
        {"a long line ending early", 300, LongLineData(), LongLineLines()},
    };
    for (const RunCase& c : cases) {
        SCOPED_TRACE(c.name);
        PcxBuilder s = Plain256(1, 1);
        s.BytesPerLine(c.bytesPerLine);
        s.Data(c.data);
        // With a palette behind the data, a line that runs short would go on into the palette
        // bytes instead of meeting the end of the file.
        s.NoTrailer();
        auto d = DecoderOver<TDib256Decoder>(s);
        ASSERT_TRUE(d);
        // The filling of 0EEh shows any byte the decoder leaves alone: blanks have to be written
        // as zeros, not merely skipped.
        std::vector<uint8_t> line(static_cast<size_t>(c.bytesPerLine), 0xEE);
        for (const auto& expected : c.lines) {
            // One decoder unpacks all lines of a case, so each call must carry on where the last
            // one stopped reading.
            d->UnpackLine(line);
            EXPECT_EQ(line, expected);
        }
        d.reset();
        file.reset();
    }
}

TEST_F(LoaderTest, RunSplitAcrossTheReadWindowIsJoined) {
    // 1023 single bytes fill the window but one; the count byte is its last byte and the
    // value byte the first of the next fill.
    PcxBuilder s = Plain256(1, 1);
    s.BytesPerLine(1023 + 5);
    std::vector<uint8_t> data(1023, 0x11);
    data.push_back(0xC5);
    data.push_back(0x44);
    s.Data(data);
    s.NoTrailer();
    auto d = DecoderOver<TDib256Decoder>(s);
    ASSERT_TRUE(d);
    // Handed over empty, so the decoder has to give it the full 1028 bytes itself.
    std::vector<uint8_t> line;
    d->UnpackLine(line);
    // The run's five bytes stay at the end once the first 1023 are overwritten.
    std::vector<uint8_t> expected(1028, 0x44);
    std::fill_n(expected.begin(), 1023, 0x11);
    EXPECT_EQ(line, expected);
}

TEST_F(LoaderTest, EncodingZeroIsStillRunLengthData) {
    auto pal = TestPalette();
    PcxBuilder s = Picture256({{7, 7, 7, 7}}, pal);
    // The loader must not act on this field: the data is unpacked as runs all the same, and the
    // four pixels come out as index 7.
    s.Encoding(0);
    fs::path p = Write("enc0.pcx", s.File());
    LoadResult r = Load(p);
    ASSERT_NE(r.bitmap, 0);
    auto px = Pixels(r.bitmap);
    for (win::COLORREF c : px[0]) {
        EXPECT_EQ(c, Ref(pal[7]));
    }
    Release(r);
}

TEST_F(LoaderTest, HostileDataEndsWithoutHangingOrOverrunning) {
    struct Case {
        const char* name;
        std::vector<uint8_t> data;
        int16_t bytesPerLine;
    };
    // The 2500 pairs of count 0 write nothing, so the loop over a line must also stop when the
    // input does. A length of -8 read as unsigned 16 bits would be 65528. A segment of 1 byte is
    // shorter than the 16 bytes of a row, so copying a whole row from it would read past its end.
    const Case cases[] = {
        {"nothing but count-0 pairs", std::vector<uint8_t>(5000, 0xC0), 8},
        {"runs far longer than a line", std::vector<uint8_t>(3000, 0xFF), 3},
        {"a negative segment length", std::vector<uint8_t>(100, 0x05), -8},
        {"a segment shorter than the row", std::vector<uint8_t>(100, 0x05), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PcxBuilder s = Plain256(1, 1);
        s.XMax(15);
        s.YMax(40);
        s.BytesPerLine(c.bytesPerLine);
        s.Data(c.data);
        fs::path p = Write("hostile.pcx", s.File());
        LoadResult r = Load(p);
        // Bad pixel data is no reason to refuse a picture: each of these still has to give a
        // bitmap.
        EXPECT_NE(r.bitmap, 0) << r.error;
        Release(r);
    }
}

TEST_F(LoaderTest, DamagedFilesNeverCrashOrLeak) {
    // A fixed sequence of damaged copies of two small pictures: bytes of the header and the
    // data changed at random, files cut short. Each load must end with a bitmap or one of the
    // loader's texts, and give back everything it took.
    const std::vector<uint8_t> originals[] = {
        Picture256({{1, 2, 3, 4, 5}, {6, 7, 8, 9, 10}, {11, 12, 13, 14, 15}}, TestPalette()).File(),
        Picture16({{1, 2, 3, 4, 5, 6, 7, 8, 9}, {15, 14, 13, 12, 11, 10, 9, 8, 7}}, TestColors16())
            .File()};
    uint32_t seed = 12345;
    auto next = [&seed] {
        // The arithmetic is unsigned and wraps at 32 bits, so the sequence is the same everywhere
        // and a round number from a failure message can be run again. The shift drops the low
        // bits, which repeat after short periods in such a generator.
        seed = seed * 1103515245u + 12345u;
        return seed >> 8;
    };
    fs::path p = dir / "damaged.pcx";
    for (int round = 0; round < 400; ++round) {
        std::vector<uint8_t> bytes = originals[round % 2];
        const int changes = 1 + static_cast<int>(next() % 6);
        for (int c = 0; c < changes; ++c) {
            // Most changes hit the fields that steer the decoder.
            size_t at = next() % 3 ? 3 + next() % 66 : next() % bytes.size();
            bytes[at] = static_cast<uint8_t>(next());
        }
        if (next() % 4 == 0) {
            // The new length runs from 0 to one less than the old one, so an empty file is
            // possible.
            bytes.resize(next() % bytes.size());
        }
        WriteFile(p, bytes);
        LoadResult r = Load(p);
        if (!r.bitmap) {
            const std::string e = r.error;
            EXPECT_TRUE(e == kUnableToOpen || e == kFileReadError || e == kNotPcx ||
                        e == kDibCreationError)
                << "round " << round << ": " << e;
        }
        // Called without a bitmap too, since a palette may have been handed over before the
        // failure.
        Release(r);
    }
}

// ---------------------------------------------------------------------------------------------
// Colours

TEST_F(LoaderTest, TrailerEntryBecomesQuadAndPaletteEntry) {
    auto pal = TestPalette();
    pal[9] = Rgb{255, 128, 0};
    PcxBuilder s = Picture256({{9, 9}}, pal);
    auto d = DecoderOver<TDib256Decoder>(s);
    ASSERT_TRUE(d);
    uint16_t size = 0;
    std::vector<uint8_t> info = d->BuildBitmapInfo(size);
    // The header's 40 bytes and 256 quads of 4 make 1064.
    ASSERT_EQ(size, 1064);
    ASSERT_EQ(info.size(), 1064u);
    win::BITMAPINFOHEADER h{};
    std::memcpy(&h, info.data(), sizeof h);
    EXPECT_EQ(h.biSize, 40u);
    EXPECT_EQ(h.biWidth, 2);
    EXPECT_EQ(h.biHeight, 1);
    EXPECT_EQ(h.biBitCount, 8);
    EXPECT_EQ(h.biClrUsed, 256u);
    const uint8_t* quad = info.data() + 40 + 4 * 9;
    // A quad is stored as blue, green, red and a zero, so 255, 128, 0 in the file turns around
    // here.
    EXPECT_EQ(std::vector<uint8_t>(quad, quad + 4), (std::vector<uint8_t>{0, 128, 255, 0}));

    // The palette is built from the quads, whose order is the reverse of a palette entry's, so red
    // and blue have to change places again.
    d->MakePalette(info);
    ASSERT_NE(d->Palette, 0);
    win::PALETTEENTRY e{};
    ASSERT_EQ(win::GetPaletteEntries(d->Palette, 9, 1, &e), 1);
    EXPECT_EQ(e.peRed, 255);
    EXPECT_EQ(e.peGreen, 128);
    EXPECT_EQ(e.peBlue, 0);
    EXPECT_EQ(e.peFlags, 0);
    win::DeleteObject(d->Palette);  // the decoder hands its palette out, never deletes it
}

TEST_F(LoaderTest, SixteenColourInfoTakesTheColorMap) {
    auto colors = TestColors16();
    colors[3] = Rgb{255, 128, 0};
    auto d = DecoderOver<TDib16Decoder>(Picture16({{3, 3, 3}}, colors));
    ASSERT_TRUE(d);
    uint16_t size = 0;
    std::vector<uint8_t> info = d->BuildBitmapInfo(size);
    // The header's 40 bytes and 16 quads of 4 make 104; entry 3 then starts at byte 52.
    ASSERT_EQ(size, 104);
    win::BITMAPINFOHEADER h{};
    std::memcpy(&h, info.data(), sizeof h);
    EXPECT_EQ(h.biBitCount, 4);
    EXPECT_EQ(h.biClrUsed, 16u);
    const uint8_t* quad = info.data() + 40 + 4 * 3;
    EXPECT_EQ(std::vector<uint8_t>(quad, quad + 4), (std::vector<uint8_t>{0, 128, 255, 0}));
}

TEST_F(LoaderTest, PictureWithoutTrailerIsShownInGrays) {
    PcxBuilder s = Picture256({{0, 100, 255}}, TestPalette());
    // The builder was given a coloured palette, but none reaches the file. Each index must then
    // serve as its own gray level, as 100 does for the middle pixel.
    s.NoTrailer();
    fs::path p = Write("gray.pcx", s.File());
    LoadResult r = Load(p);
    ASSERT_NE(r.bitmap, 0);
    auto px = Pixels(r.bitmap);
    EXPECT_EQ(px[0][0], win::RGB(0, 0, 0));
    EXPECT_EQ(px[0][1], win::RGB(100, 100, 100));
    EXPECT_EQ(px[0][2], win::RGB(255, 255, 255));
    Release(r);
}

TEST_F(LoaderTest, PlaneBytesBecomeNibblePixels) {
    struct Case {
        std::vector<uint8_t> planes;  // one byte per plane, planes 0 to 3
        std::vector<uint8_t> packed;
    };
    // Plane p adds bit p to a pixel's index, and the leftmost pixel is the top bit of a plane byte
    // and the high nibble of a packed byte. In the first case pixel 0 is set in planes 0 and 3, so
    // its index is 1 + 8 = 9 and the first byte is 90h. In the fourth, pixel 1 is set in plane 1,
    // which puts 2 in the low nibble.
    const Case cases[] = {
        {{0x80, 0x00, 0x00, 0x80}, {0x90, 0x00, 0x00, 0x00}},
        {{0xFF, 0xFF, 0xFF, 0xFF}, {0xFF, 0xFF, 0xFF, 0xFF}},
        {{0x01, 0x00, 0x00, 0x00}, {0x00, 0x00, 0x00, 0x01}},
        {{0x00, 0x40, 0x00, 0x00}, {0x02, 0x00, 0x00, 0x00}},
        {{0x00, 0x00, 0x20, 0x00}, {0x00, 0x40, 0x00, 0x00}},
    };
    PcxBuilder s = Picture16({{0}}, TestColors16());
    s.BytesPerLine(1);
    auto d = DecoderOver<TDib16Decoder>(s);
    ASSERT_TRUE(d);
    for (const Case& c : cases) {
        std::vector<uint8_t> line = c.planes;
        // The result replaces the input in the same vector: four plane bytes hold eight pixels,
        // and so do four bytes of nibbles.
        d->ConvertPlanes(line);
        EXPECT_EQ(line, c.packed);
    }
    // Two bytes a plane: each position takes its byte from every plane.
    d->PlaneBytes = 2;
    // Planes 0 to 3 take two bytes each. Pixel 0 has bits in planes 0 and 3 and becomes 9 in the
    // first nibble; pixel 15 has the last bit of plane 0 and becomes 1 in the last nibble.
    std::vector<uint8_t> line = {0x80, 0x01, 0x00, 0x00, 0x00, 0x00, 0x80, 0x00};
    d->ConvertPlanes(line);
    EXPECT_EQ(line, (std::vector<uint8_t>{0x90, 0, 0, 0, 0, 0, 0, 0x01}));
}

}  // namespace
