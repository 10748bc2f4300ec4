// The picture window's arithmetic: the zoom rules and the fit of a picture into an area that
// leaves room for the window's border and scroll bars.
#include <gtest/gtest.h>

#include <algorithm>

#include "programs/viewer/picture_window.h"

namespace {

using lookit::FitPicture;
using lookit::TPictureFit;
using lookit::TPictureSizes;

// Checks the zoom state and the fit calculation with plain numbers, without opening a window.
// Loaded gives the zoom tests a starting state in which the shown size equals the actual one. The
// fit tests call FitPicture directly, first with a table of worked cases, then with a sweep of
// sizes around the points where scroll bars become necessary.
TPictureSizes Loaded(int16_t w, int16_t h) {
    TPictureSizes s;
    s.ActualWidth = s.ShownWidth = w;
    s.ActualHeight = s.ShownHeight = h;
    return s;
}

TEST(PictureSizes, ZoomInOutAndBack) {
    TPictureSizes s = Loaded(300, 200);
    s.ZoomIn();
    EXPECT_EQ(s.ShownWidth, 600);
    EXPECT_EQ(s.ShownHeight, 400);
    EXPECT_TRUE(s.Zoomed);
    s.ActualSize();
    EXPECT_EQ(s.ShownWidth, 300);
    EXPECT_EQ(s.ShownHeight, 200);
    EXPECT_FALSE(s.Zoomed);

    // Odd sides lose their half pixel: 301 becomes 150. ActualSize must then give 301 again, which
    // doubling 150 could not.
    s = Loaded(301, 201);
    s.ZoomOut();
    EXPECT_EQ(s.ShownWidth, 150);
    EXPECT_EQ(s.ShownHeight, 100);
    EXPECT_TRUE(s.Zoomed);
    s.ActualSize();
    EXPECT_EQ(s.ShownWidth, 301);
    EXPECT_EQ(s.ShownHeight, 201);
    EXPECT_FALSE(s.Zoomed);

    // A side of 1 halves to 0 and stays there, while the width goes from 5 to 2 to 1.
    s = Loaded(5, 1);
    s.ZoomOut();
    EXPECT_EQ(s.ShownHeight, 0);
    s.ZoomOut();
    EXPECT_EQ(s.ShownWidth, 1);
    EXPECT_EQ(s.ShownHeight, 0);
}

TEST(PictureSizes, DoublingStopsBelowSixteenBitsInsteadOfWrapping) {
    // 16383 doubles to 32766, which still fits a signed 16-bit side; the next doubling would need
    // 65532.
    TPictureSizes s = Loaded(16383, 100);
    s.ZoomIn();
    EXPECT_EQ(s.ShownWidth, 32766);
    EXPECT_EQ(s.ShownHeight, 200);
    for (int i = 0; i < 10; ++i) {
        s.ZoomIn();
    }
    EXPECT_EQ(s.ShownWidth, 32766) << "a side past 32767 must not wrap";
    EXPECT_EQ(s.ShownHeight, 200) << "the other side keeps the picture's shape";
    EXPECT_GT(s.ShownWidth, 0);
    // One step out undoes the one step that took effect, so the ten refused ones must leave no
    // trace.
    s.ZoomOut();
    EXPECT_EQ(s.ShownWidth, 16383);
    EXPECT_EQ(s.ShownHeight, 100);
}

struct FitCase {
    const char* name;
    int shownW, shownH, areaW, areaH;
    int width, height, rangeX, rangeY;
};

// Border 1, both scroll bars 16 pixels thick.
constexpr int kBorder = 1, kBar = 16;

TEST(PictureFit, WindowSizeAndRanges) {
    // With both bars, 600 - 2 - 16 = 582 columns and 400 - 2 - 16 = 382 rows remain. A width of
    // 599 exceeds the 598 inside the border by one, and its bar makes the window 300 + 2 + 16 =
    // 318 high. In the 1000 x 390 case the height would fit 398 rows, but the horizontal bar
    // leaves 382, so a vertical range of 8 follows. In the 10 x 10 area no client space is left,
    // and the range is the full 100 rather than more.
    const FitCase cases[] = {
        {"small picture", 300, 200, 600, 400, 302, 202, 0, 0},
        {"picture that just fits", 598, 398, 600, 400, 600, 400, 0, 0},
        {"one pixel too wide", 599, 300, 600, 400, 600, 318, 599 - 598, 0},
        {"large picture", 1000, 800, 600, 400, 600, 400, 1000 - 582, 800 - 382},
        {"wide picture whose bar takes the last rows", 1000, 390, 600, 400, 600, 400, 1000 - 582,
         390 - 382},
        {"tall picture whose bar takes the last columns", 590, 500, 600, 400, 600, 400, 590 - 582,
         500 - 382},
        {"nothing shown", 0, 0, 600, 400, 2, 2, 0, 0},
        {"area smaller than the bars", 100, 100, 10, 10, 10, 10, 100, 100},
    };
    for (const FitCase& c : cases) {
        SCOPED_TRACE(c.name);
        TPictureFit fit =
            FitPicture(c.shownW, c.shownH, c.areaW, c.areaH, kBorder, kBorder, kBar, kBar);
        EXPECT_EQ(fit.Width, c.width);
        EXPECT_EQ(fit.Height, c.height);
        EXPECT_EQ(fit.RangeX, c.rangeX);
        EXPECT_EQ(fit.RangeY, c.rangeY);
    }
}

TEST(PictureFit, EveryPixelCanBeScrolledIntoViewAndNoMore) {
    // The steps cross 582 and 598 in width and 382 and 398 in height, the limits with and without
    // the other bar.
    for (int w = 560; w <= 640; w += 3) {
        for (int h = 360; h <= 440; h += 3) {
            TPictureFit fit = FitPicture(w, h, 600, 400, kBorder, kBorder, kBar, kBar);
            const bool vBar = fit.RangeY > 0, hBar = fit.RangeX > 0;
            const int clientW = fit.Width - 2 * kBorder - (vBar ? kBar : 0);
            const int clientH = fit.Height - 2 * kBorder - (hBar ? kBar : 0);
            SCOPED_TRACE(testing::Message() << w << " x " << h);
            EXPECT_LE(fit.Width, 600);
            EXPECT_LE(fit.Height, 400);
            // Client size plus range must equal the picture's size: less would hide the last
            // column, more would scroll past it.
            EXPECT_EQ(clientW + fit.RangeX, std::max(w, clientW));
            EXPECT_EQ(clientH + fit.RangeY, std::max(h, clientH));
            // No bar where none is needed, and no empty stripe beside the picture.
            if (!hBar) {
                EXPECT_EQ(clientW, w);
            }
            if (!vBar) {
                EXPECT_EQ(clientH, h);
            }
        }
    }
}

}  // namespace
