// GDI on the true-colour desktop: bitmaps from bottom-up DIBs, copies and stretches, palettes,
// and the count of live objects.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/host/settings.h"
#include "platform/win/windows.h"
#include "tests/win/test_app.h"

namespace {

using namespace win;

// Each test here runs on a freshly reset 320 x 200 desktop and must end with as many live GDI
// objects as it began with. Whatever a test creates it has to delete itself, after selecting it
// out of any DC, or TearDown reports the difference.
class Gdi : public ::testing::Test {
protected:
    void SetUp() override {
        testapp::UseHeadlessDesktop(320, 200);
        ResetDesktop();
        // Counted after ResetDesktop, so that anything the reset itself creates or frees stays out
        // of the comparison.
        start = LiveGdiObjects();
    }
    void TearDown() override { EXPECT_EQ(LiveGdiObjects(), start) << "a GDI object leaked"; }

    // Draws a bitmap on the screen at (x, y) through a memory DC.
    static void Show(HBITMAP b, int x, int y, int w, int h, int sw = 0, int sh = 0) {
        HDC screen = GetDC(0);
        HDC mem = CreateCompatibleDC(screen);
        HGDIOBJ old = SelectObject(mem, b);
        // With sw left at 0 the picture is copied pixel for pixel and sh is ignored; otherwise the
        // sw x sh corner of the bitmap is stretched to w x h.
        if (sw) {
            StretchBlt(screen, x, y, w, h, mem, 0, 0, sw, sh, SRCCOPY);
        } else {
            BitBlt(screen, x, y, w, h, mem, 0, 0, SRCCOPY);
        }
        // The old bitmap goes back in before the DC is deleted, which leaves b unselected, so the
        // caller's DeleteObject can succeed.
        SelectObject(mem, old);
        DeleteDC(mem);
        ReleaseDC(0, screen);
    }
    int start = 0;
};

// A DIB with its colour table, kept in one block as a loader builds it.
struct Dib {
    std::vector<uint8_t> info;
    std::vector<uint8_t> bits;
    // The pointer looks into the vector and is good only while info lives and is not resized.
    const BITMAPINFO* Info() const { return reinterpret_cast<const BITMAPINFO*>(info.data()); }
};

// Builds header, colour table and pixels from rows given top first. topDownIndices must hold
// height rows of width entries, which is not checked, and any bitCount other than 8 is packed as
// two pixels to the byte.
Dib MakeDib(int width, int height, int bitCount, const std::vector<COLORREF>& colors,
            const std::vector<std::vector<int>>& topDownIndices) {
    Dib d;
    d.info.resize(sizeof(BITMAPINFOHEADER) + 4 * colors.size());
    // The colour count is given explicitly because the table is shorter than the depth allows: 4
    // entries here, against 16 or 256.
    BITMAPINFOHEADER h{40,     width, height, 1, static_cast<WORD>(bitCount),
                       BI_RGB, 0,     0,      0, static_cast<DWORD>(colors.size()),
                       0};
    std::memcpy(d.info.data(), &h, sizeof h);
    for (size_t i = 0; i < colors.size(); ++i) {
        // RGBQUAD keeps blue first while COLORREF has red in its low byte, so the channels are
        // moved one by one rather than copied whole.
        RGBQUAD q{GetBValue(colors[i]), GetGValue(colors[i]), GetRValue(colors[i]), 0};
        std::memcpy(d.info.data() + 40 + 4 * i, &q, 4);
    }
    // DIB rows are padded to a multiple of 4 bytes. Four pixels at 4 bits give (16 + 31) / 32 = 1
    // unit, so 4 bytes of which 2 are used; five pixels at 8 bits would give 2 units, 8 bytes.
    int rowBytes = ((width * bitCount + 31) / 32) * 4;
    d.bits.assign(static_cast<size_t>(rowBytes * height), 0);
    for (int y = 0; y < height; ++y) {
        uint8_t* row = d.bits.data() + (height - 1 - y) * rowBytes;  // bottom-up
        for (int x = 0; x < width; ++x) {
            int v = topDownIndices[static_cast<size_t>(y)][static_cast<size_t>(x)];
            if (bitCount == 8) {
                row[x] = static_cast<uint8_t>(v);
            } else {
                // The left pixel of a pair takes the high half of the byte: indices 0 1 2 3 become
                // 0x01 0x23. The halves are ORed in, which relies on the zero fill above.
                row[x / 2] |= static_cast<uint8_t>(x % 2 ? v : v << 4);
            }
        }
    }
    return d;
}

// Red and blue differ in the first three colours, so a swap of the two channels shows up in the
// pixel checks.
const std::vector<COLORREF> kColors = {RGB(255, 128, 0), RGB(0, 0, 255), RGB(10, 20, 30),
                                       RGB(255, 255, 255)};
// The second row mirrors the first, so a picture turned upside down or left to right is wrong in
// every pixel.
const std::vector<std::vector<int>> kPicture = {{0, 1, 2, 3},
                                                {3, 2, 1, 0}};  // 4 x 2, top row first

// The parameter is the number of bits per pixel handed to MakeDib.
class DibDepth : public Gdi, public ::testing::WithParamInterface<int> {};

TEST_P(DibDepth, BottomUpDibBecomesABitmapWithItsFirstFileRowOnTop) {
    Dib d = MakeDib(4, 2, GetParam(), kColors, kPicture);
    HDC screen = GetDC(0);
    HBITMAP b = CreateDIBitmap(screen, &d.Info()->bmiHeader, CBM_INIT, d.bits.data(), d.Info(),
                               DIB_RGB_COLORS);
    // Released before the assertion below, which leaves the test at once when it fails.
    ReleaseDC(0, screen);
    ASSERT_NE(b, 0);
    BITMAP bm;
    EXPECT_EQ(GetObject(b, sizeof bm, &bm), 14);
    EXPECT_EQ(bm.bmWidth, 4);
    EXPECT_EQ(bm.bmHeight, 2);
    Show(b, 10, 20, 4, 2);
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 4; ++x) {
            EXPECT_EQ(ScreenPixel(10 + x, 20 + y),
                      kColors[static_cast<size_t>(
                          kPicture[static_cast<size_t>(y)][static_cast<size_t>(x)])])
                << x << "," << y;
        }
    }
    EXPECT_TRUE(DeleteObject(b));
}

INSTANTIATE_TEST_SUITE_P(FourAndEightBits, DibDepth, ::testing::Values(4, 8));

TEST_F(Gdi, StretchBltDoublesAndHalvesByWholePixels) {
    Dib d = MakeDib(4, 2, 8, kColors, kPicture);
    HBITMAP b =
        CreateDIBitmap(0, &d.Info()->bmiHeader, CBM_INIT, d.bits.data(), d.Info(), DIB_RGB_COLORS);
    ASSERT_NE(b, 0);
    Show(b, 0, 0, 8, 4, 4, 2);  // twice the size
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 8; ++x) {
            // Each source pixel covers a 2 x 2 block: screen (5, 3) comes from picture (2, 1),
            // which is index 1.
            EXPECT_EQ(ScreenPixel(x, y),
                      kColors[static_cast<size_t>(
                          kPicture[static_cast<size_t>(y / 2)][static_cast<size_t>(x / 2)])]);
        }
    }
    Show(b, 50, 0, 2, 1, 4, 2);  // half: every other pixel of the first row
    EXPECT_EQ(ScreenPixel(50, 0), kColors[0]);
    EXPECT_EQ(ScreenPixel(51, 0), kColors[2]);
    DeleteObject(b);
}

TEST_F(Gdi, BlitIsClippedToTheBitmapAndTheScreen) {
    Dib d = MakeDib(4, 2, 8, kColors, kPicture);
    HBITMAP b =
        CreateDIBitmap(0, &d.Info()->bmiHeader, CBM_INIT, d.bits.data(), d.Info(), DIB_RGB_COLORS);
    COLORREF before = ScreenPixel(14, 0);
    Show(b, 10, 0, 100, 100);  // wider than the bitmap: the rest stays as it was
    EXPECT_EQ(ScreenPixel(13, 0), kColors[3]);
    EXPECT_EQ(ScreenPixel(14, 0), before);
    // Only two columns and one row fit on the 320 x 200 screen, so its last pixel, (319, 199),
    // shows picture (1, 0).
    Show(b, 318, 199, 4, 2);  // off the screen's corner: no write outside it
    EXPECT_EQ(ScreenPixel(319, 199), kColors[1]);
    DeleteObject(b);
}

TEST_F(Gdi, ViewportOriginShiftsDrawing) {
    Dib d = MakeDib(4, 2, 8, kColors, kPicture);
    HBITMAP b =
        CreateDIBitmap(0, &d.Info()->bmiHeader, CBM_INIT, d.bits.data(), d.Info(), DIB_RGB_COLORS);
    HDC screen = GetDC(0);
    // Logical (0, 0) now falls on screen (98, 49), which puts picture (2, 1) at (100, 50).
    // ScreenPixel below is given screen coordinates, not logical ones.
    SetViewportOrg(screen, 100 - 2, 50 - 1);  // what a scroller at (2, 1) does
    HDC mem = CreateCompatibleDC(screen);
    HGDIOBJ old = SelectObject(mem, b);
    BitBlt(screen, 0, 0, 4, 2, mem, 0, 0, SRCCOPY);
    SelectObject(mem, old);
    DeleteDC(mem);
    ReleaseDC(0, screen);
    EXPECT_EQ(ScreenPixel(98, 49), kColors[0]);
    EXPECT_EQ(ScreenPixel(100, 50), kColors[1]);  // picture (2, 1)
    DeleteObject(b);
}

TEST_F(Gdi, DibLongerThanItsGlobalBlockIsRefused) {
    Dib d = MakeDib(4, 2, 8, kColors, kPicture);
    // The header describes two rows of 4 bytes, 8 in all. CreateDIBitmap is passed no length, so
    // the shortage can be seen only from the global block the pointer belongs to.
    HGLOBAL block = GlobalAlloc(GHND, 4);  // one row of the two
    void* bits = GlobalLock(block);
    EXPECT_EQ(CreateDIBitmap(0, &d.Info()->bmiHeader, CBM_INIT, bits, d.Info(), DIB_RGB_COLORS), 0);
    GlobalUnlock(block);
    GlobalFree(block);
}

TEST_F(Gdi, UnreadableDibsAreRefused) {
    struct Case {
        const char* what;
        int width, height, bits;
        DWORD compression;
    } cases[] = {
        {"no width", 0, 2, 8, BI_RGB},
        {"too wide", 40000, 1, 8, BI_RGB},
        {"2 bits", 4, 2, 2, BI_RGB},
        {"compressed", 4, 2, 8, 1},
    };
    Dib d = MakeDib(4, 2, 8, kColors, kPicture);
    for (const Case& c : cases) {
        // Every case starts from the valid header and is written both to h and to the copy inside
        // info, so the two arguments agree. The pixel data stays at 8 bytes, so the refusal has to
        // come before a row of the 40000-pixel case is read.
        BITMAPINFOHEADER h = d.Info()->bmiHeader;
        h.biWidth = c.width;
        h.biHeight = c.height;
        h.biBitCount = static_cast<WORD>(c.bits);
        h.biCompression = c.compression;
        std::vector<uint8_t> info = d.info;
        std::memcpy(info.data(), &h, sizeof h);
        EXPECT_EQ(CreateDIBitmap(0, &h, CBM_INIT, d.bits.data(),
                                 reinterpret_cast<BITMAPINFO*>(info.data()), DIB_RGB_COLORS),
                  0)
            << c.what;
    }
}

TEST_F(Gdi, PaletteIsSelectedRealizedAndDeleted) {
    // LOGPALETTE already contains one entry, so 15 more make room for 16.
    std::vector<uint8_t> block(sizeof(LOGPALETTE) + 15 * sizeof(PALETTEENTRY));
    auto* lp = reinterpret_cast<LOGPALETTE*>(block.data());
    lp->palVersion = 0x300;
    lp->palNumEntries = 16;
    for (int i = 0; i < 16; ++i) {
        lp->palPalEntry[i] = PALETTEENTRY{static_cast<BYTE>(i * 16), 128, 0, 0};
    }
    HPALETTE pal = CreatePalette(lp);
    ASSERT_NE(pal, 0);
    EXPECT_EQ(LiveGdiObjects(), start + 1);
    HDC dc = GetDC(0);
    HPALETTE old = SelectPalette(dc, pal, FALSE);
    EXPECT_NE(old, 0);
    EXPECT_TRUE(UnrealizeObject(pal));
    EXPECT_EQ(RealizePalette(dc), 16u);
    PALETTEENTRY e[16];
    EXPECT_EQ(GetPaletteEntries(pal, 0, 16, e), 16u);
    EXPECT_EQ(e[15].peRed, 240);
    // Selecting the old palette returns the one it replaces, and frees pal to be deleted below.
    EXPECT_EQ(SelectPalette(dc, old, FALSE), pal);
    ReleaseDC(0, dc);
    EXPECT_TRUE(DeleteObject(pal));
    lp->palVersion = 0x200;
    EXPECT_EQ(CreatePalette(lp), 0);
}

TEST_F(Gdi, PaletteIndexedDibTakesItsColoursFromTheSelectedPalette) {
    // DIB_PAL_COLORS: the colour table holds indices into the DC's logical palette.
    std::vector<uint8_t> block(sizeof(LOGPALETTE) + 3 * sizeof(PALETTEENTRY));
    auto* lp = reinterpret_cast<LOGPALETTE*>(block.data());
    lp->palVersion = 0x300;
    lp->palNumEntries = 4;
    for (int i = 0; i < 4; ++i) {
        lp->palPalEntry[i] = PALETTEENTRY{static_cast<BYTE>(60 * i), 7, 200, 0};
    }
    HPALETTE pal = CreatePalette(lp);
    Dib d = MakeDib(4, 2, 8, kColors, kPicture);
    // Colour table entry i names palette entry 3 - i.
    for (int i = 0; i < 4; ++i) {
        // The indices are 16-bit words 2 bytes apart, written over the start of the 4-byte colour
        // entries. Pixel value 0 thus reads word 3, and palette entry 3 has red 60 * 3 = 180.
        WORD idx = static_cast<WORD>(3 - i);
        std::memcpy(d.info.data() + 40 + 2 * i, &idx, 2);
    }
    HDC dc = GetDC(0);
    HPALETTE old = SelectPalette(dc, pal, FALSE);
    RealizePalette(dc);
    HBITMAP b =
        CreateDIBitmap(dc, &d.Info()->bmiHeader, CBM_INIT, d.bits.data(), d.Info(), DIB_PAL_COLORS);
    // The palette is taken out before anything is drawn, so the expected colours must have been
    // fixed when the bitmap was made.
    SelectPalette(dc, old, FALSE);
    ReleaseDC(0, dc);
    ASSERT_NE(b, 0);
    Show(b, 0, 0, 4, 2);
    EXPECT_EQ(ScreenPixel(0, 0), RGB(180, 7, 200));  // index 0 -> palette entry 3
    EXPECT_EQ(ScreenPixel(3, 0), RGB(0, 7, 200));    // index 3 -> palette entry 0
    DeleteObject(b);
    DeleteObject(pal);
}

TEST_F(Gdi, BitmapSelectedIntoADcIsNotDeletedUnderIt) {
    HBITMAP b = CreateCompatibleBitmap(0, 8, 8);
    HDC mem = CreateCompatibleDC(0);
    HGDIOBJ old = SelectObject(mem, b);
    // The refused call must leave the bitmap alive, since the same DeleteObject has to succeed
    // once the old bitmap is selected back.
    EXPECT_FALSE(DeleteObject(b));
    SelectObject(mem, old);
    EXPECT_TRUE(DeleteObject(b));
    DeleteDC(mem);
}

TEST_F(Gdi, SolidBrushFillsAndCounts) {
    HBRUSH br = CreateSolidBrush(RGB(130, 130, 130));
    EXPECT_EQ(LiveGdiObjects(), start + 1);
    HDC dc = GetDC(0);
    RECT r{5, 5, 9, 7};
    FillRect(dc, &r, br);
    ReleaseDC(0, dc);
    EXPECT_EQ(ScreenPixel(5, 5), RGB(130, 130, 130));
    EXPECT_EQ(ScreenPixel(8, 6), RGB(130, 130, 130));
    EXPECT_NE(ScreenPixel(9, 6), RGB(130, 130, 130));  // right and bottom edges excluded
    DeleteObject(br);
}

TEST_F(Gdi, DeviceBitmapsCountAgainstGlobalMemory) {
    DWORD limit = GlobalMemoryLimit();
    // The limit leaves 1000 bytes free: 100 x 100 pixels at 3 bytes need 30000 and are refused,
    // while 10 x 10 need 300 and fit.
    SetGlobalMemoryLimit(GlobalMemoryInUse() + 1000);
    EXPECT_EQ(CreateCompatibleBitmap(0, 100, 100), 0);  // 30000 bytes of true colour
    HBITMAP small = CreateCompatibleBitmap(0, 10, 10);
    EXPECT_NE(small, 0);
    DeleteObject(small);
    // The limit outlives this test, so it is put back. The checks above are EXPECTs, which carry
    // on after a failure and still reach this line.
    SetGlobalMemoryLimit(limit);
}

}  // namespace

// The system font as a bitmap font drew it: every pixel of the text is the text colour or the
// background, never a blend, and letters take widths of their own.
TEST_F(Gdi, TextIsCrispAndProportional) {
    HDC screen = GetDC(0);
    RECT area{0, 0, 320, 40};
    HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
    FillRect(screen, &area, white);
    DeleteObject(white);
    // Without this the text would be drawn on a box of the DC's background colour instead of
    // directly on the white fill.
    SetBkMode(screen, TRANSPARENT);
    SetTextColor(screen, RGB(0, 0, 0));
    const char* sample = "Zoom &In gjpqy (tm) 0123456789 @#%";
    DrawText(screen, sample, -1, &area, DT_SINGLELINE);
    int ink = 0;
    for (int y = 0; y < 40; ++y) {
        for (int x = 0; x < 320; ++x) {
            COLORREF p = ScreenPixel(x, y);
            ASSERT_TRUE(p == RGB(0, 0, 0) || p == RGB(255, 255, 255))
                << "a blended pixel at " << x << ", " << y;
            ink += p == RGB(0, 0, 0);
        }
    }
    EXPECT_GT(ink, 200);
    // DT_CALCRECT draws nothing and writes the measured size into r, so the screen is untouched
    // and r can start empty.
    auto width = [screen](const char* text) {
        RECT r{0, 0, 0, 0};
        DrawText(screen, text, -1, &r, DT_CALCRECT | DT_SINGLELINE);
        return r.right - r.left;
    };
    EXPECT_LT(width("iiii"), width("MMMM"));
    EXPECT_EQ(width("&File"), width("File"));  // the mnemonic marker takes no room
    RECT cell{0, 0, 0, 0};
    // The return value is the height of the text, here one line of 16 pixels.
    EXPECT_EQ(DrawText(screen, "Ag", -1, &cell, DT_CALCRECT | DT_SINGLELINE), 16);
    ReleaseDC(0, screen);
}
