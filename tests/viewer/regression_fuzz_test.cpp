// Inputs the fuzzer found that Lookit's loader once got wrong, kept so the fault stays fixed.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/win/windows.h"
#include "programs/viewer/pcx_dib.h"
#include "tests/viewer/pcx_fixture.h"

namespace {

using namespace lookit;
using namespace lookit_test;
namespace fs = std::filesystem;

const fs::path kCorpus = fs::path(PCXKIT_SOURCE_DIR) / "fuzz" / "corpus" / "fuzz_viewer_loader";

class LoaderFuzzRegression : public ::testing::Test {
protected:
    void SetUp() override {
        dir = FreshDir(::testing::UnitTest::GetInstance()->current_test_info()->name());
        gdiAtStart = win::LiveGdiObjects();
        blocksAtStart = win::LiveGlobalBlocks();
    }
    void TearDown() override {
        EXPECT_EQ(win::LiveGdiObjects(), gdiAtStart) << "a GDI object was left behind";
        EXPECT_EQ(win::LiveGlobalBlocks(), blocksAtStart) << "a global block was left behind";
        fs::remove_all(dir);
    }

    // Loads the file; the bitmap's size and rows top down, or nothing when no bitmap was made.
    std::vector<std::vector<win::COLORREF>> Load(const fs::path& path, win::BITMAP& bm) {
        std::vector<std::vector<win::COLORREF>> rows;
        win::HBITMAP bitmap = 0;
        win::HPALETTE palette = 0;
        if (auto file = MakeObject<TPcxDibFile>(path.string().c_str())) {
            file->MakeBitmap(bitmap, palette);
        }
        bm = {};
        if (bitmap) {
            win::GetObject(bitmap, sizeof bm, &bm);
            // Only the top rows are looked at: the pictures here may be very tall.
            const int shown = std::min<int>(bm.bmHeight, 4);
            win::HDC dc = win::CreateCompatibleDC(0);
            win::HGDIOBJ old = win::SelectObject(dc, bitmap);
            rows.resize(static_cast<size_t>(shown));
            for (int y = 0; y < shown; ++y) {
                for (int x = 0; x < bm.bmWidth; ++x) {
                    rows[y].push_back(win::GetPixel(dc, x, y));
                }
            }
            win::SelectObject(dc, old);
            win::DeleteDC(dc);
            win::DeleteObject(bitmap);
        }
        if (palette) {
            win::DeleteObject(palette);
        }
        return rows;
    }

    fs::path dir;
    int gdiAtStart = 0;
    int blocksAtStart = 0;
};

// 89 bytes claiming 16 x 32768 pixels in four planes of 7682 bytes a line: every line once went
// through the plane conversion in full, billions of steps for a bitmap of 8 bytes a row, and the
// load did not end for minutes. Now it ends at once, in a bitmap or in the display's refusal of
// one that tall.
TEST_F(LoaderFuzzRegression, WidePlanesOfATallNarrowPictureAreConvertedOnlyAsFarAsShown) {
    win::BITMAP bm{};
    auto rows = Load(kCorpus / "wide-planes-tall-picture.pcx", bm);
    if (rows.empty()) {
        EXPECT_STREQ(ErrorText, kDibCreationError);
    } else {
        EXPECT_EQ(bm.bmWidth, 16);
        EXPECT_EQ(bm.bmHeight, 32768);
    }
}

// The same lines on a picture short enough to become a bitmap: all of it blank, as the file
// ends before its first run.
TEST_F(LoaderFuzzRegression, WidePlanesOfAShorterPictureMakeABlankBitmap) {
    auto colors = TestColors16();
    colors[0] = {1, 2, 3};
    const PcxBuilder s = PcxBuilder()
                             .BitsPerPixel(1)
                             .NPlanes(4)
                             .Window(0, 0, 15, 4095)
                             .BytesPerLine(7682)
                             .ColorMap(Components(colors));
    const fs::path path = dir / "wide-short.pcx";
    WriteFile(path, s.File());
    win::BITMAP bm{};
    auto rows = Load(path, bm);
    ASSERT_FALSE(rows.empty()) << ErrorText;
    EXPECT_EQ(bm.bmWidth, 16);
    EXPECT_EQ(bm.bmHeight, 4096);
    for (const auto& row : rows) {
        for (win::COLORREF c : row) {
            EXPECT_EQ(c, win::RGB(1, 2, 3));
        }
    }
}

// Lines far longer than the picture, with every bit set past its right edge: only the columns
// the picture has may be taken from the planes, also where the last one starts a new plane byte.
TEST_F(LoaderFuzzRegression, PlaneBytesPastThePictureNeverShow) {
    const auto colors = TestColors16();
    const std::vector<std::vector<uint8_t>> lines = {{1, 2, 3, 4, 5, 6, 7, 8, 9},
                                                     {15, 0, 14, 0, 13, 0, 12, 0, 11}};
    constexpr int kBytesPerLine = 6;
    std::vector<std::vector<uint8_t>> planeLines;
    for (const auto& line : lines) {
        std::vector<uint8_t> planes;
        for (int plane = 0; plane < 4; ++plane) {
            std::vector<uint8_t> seg(kBytesPerLine, 0xFF);
            seg[0] = 0;
            seg[1] = 0x7F;  // column 8 from the lines, columns 9 to 15 set
            for (size_t x = 0; x < line.size(); ++x) {
                if ((line[x] >> plane) & 1) {
                    seg[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
                }
            }
            planes.insert(planes.end(), seg.begin(), seg.end());
        }
        planeLines.push_back(planes);
    }
    const PcxBuilder s = PcxBuilder()
                             .BitsPerPixel(1)
                             .NPlanes(4)
                             .Window(0, 0, 8, 1)
                             .BytesPerLine(kBytesPerLine)
                             .ColorMap(Components(colors))
                             .Lines(planeLines);
    const fs::path path = dir / "wide.pcx";
    WriteFile(path, s.File());
    win::BITMAP bm{};
    auto rows = Load(path, bm);
    ASSERT_EQ(rows.size(), 2u) << ErrorText;
    ASSERT_EQ(bm.bmWidth, 9);
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 9; ++x) {
            const Rgb& c = colors[lines[y][x]];
            EXPECT_EQ(rows[y][x], win::RGB(c.r, c.g, c.b)) << x << "," << y;
        }
    }
}

}  // namespace
