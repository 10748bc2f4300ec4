// USER and GDI calls the layer's own window experience builds on: the window tree's parent
// links, mouse capture, framed rectangles and text laid out in a rectangle.
#include <gtest/gtest.h>

#include <string>

#include "platform/host/settings.h"
#include "platform/win/windows.h"
#include "tests/win/test_app.h"

namespace {

using namespace win;

constexpr LPCSTR kClass = "UserTestWindow";
// The colour of bare desktop. InkBox counts every pixel of another colour as drawn.
const COLORREF kDesktopColor = RGB(0, 128, 128);

class User : public ::testing::Test {
protected:
    void SetUp() override {
        testapp::UseHeadlessDesktop(320, 200);
        ResetDesktop();
        WNDCLASS wc{};
        wc.lpfnWndProc = DefWindowProc;
        wc.lpszClassName = kClass;
        // A failed assertion here skips the test body, as none of the windows could be made
        // without the class.
        ASSERT_TRUE(RegisterClass(&wc));
        // Counted after the class is registered, so only what a test itself creates and keeps is
        // taken for a leak.
        start = LiveGdiObjects();
    }
    void TearDown() override {
        // Compared before the reset, which might free leftover objects and so hide a leak.
        EXPECT_EQ(LiveGdiObjects(), start) << "a GDI object leaked";
        ResetDesktop();
    }

    static HWND TopLevel() {
        // Made without WS_VISIBLE, so it leaves the desktop's pixels alone.
        return CreateWindow(kClass, "Top", WS_OVERLAPPEDWINDOW, 10, 10, 200, 150, 0, 0, 0, nullptr);
    }
    // For a child window the menu argument carries the control id, hence the cast.
    static HWND ChildOf(HWND parent, int id) {
        return CreateWindow(kClass, "", WS_CHILD | WS_VISIBLE, 5, 5, 50, 40, parent,
                            static_cast<HMENU>(id), 0, nullptr);
    }

    // The smallest box holding every screen pixel inside `within` that is not the desktop's.
    static RECT InkBox(const RECT& within) {
        // Starts inside out, so the first pixel found sets all four sides: a single one at (50,
        // 60) gives 50, 60, 51, 61. With no ink, left stays greater than right for a non-empty
        // area, which callers can test. RECT fields are 16 bits wide, hence the casts.
        RECT ink{within.right, within.bottom, within.left, within.top};
        for (int y = within.top; y < within.bottom; ++y) {
            for (int x = within.left; x < within.right; ++x) {
                if (ScreenPixel(x, y) != kDesktopColor) {
                    ink.left = std::min<int16_t>(ink.left, static_cast<int16_t>(x));
                    ink.top = std::min<int16_t>(ink.top, static_cast<int16_t>(y));
                    ink.right = std::max<int16_t>(ink.right, static_cast<int16_t>(x + 1));
                    ink.bottom = std::max<int16_t>(ink.bottom, static_cast<int16_t>(y + 1));
                }
            }
        }
        return ink;
    }
    int start = 0;
};

TEST_F(User, ChildKnowsItsParentAndATopLevelWindowHasNone) {
    HWND top = TopLevel();
    HWND child = ChildOf(top, 7);
    ASSERT_NE(top, 0);
    ASSERT_NE(child, 0);
    EXPECT_EQ(GetParent(child), top);
    EXPECT_EQ(GetParent(top), 0);
    EXPECT_EQ(GetParent(0), 0);
    DestroyWindow(top);
    // The old handle is used on purpose: a window that is gone must answer 0, just like the null
    // handle above.
    EXPECT_EQ(GetParent(child), 0) << "the child went with its parent";
}

TEST_F(User, CaptureIsHeldUntilReleasedOrItsWindowGoes) {
    HWND top = TopLevel();
    HWND child = ChildOf(top, 7);
    EXPECT_EQ(GetCapture(), 0);
    EXPECT_EQ(SetCapture(child), 0);
    EXPECT_EQ(GetCapture(), child);
    EXPECT_EQ(SetCapture(top), child) << "SetCapture answers the window that had it";
    ReleaseCapture();
    EXPECT_EQ(GetCapture(), 0);
    // The capture was released just before, so 0 is the previous holder here, and the next line
    // checks that the bad handle was not taken.
    EXPECT_EQ(SetCapture(0x7777), 0);
    EXPECT_EQ(GetCapture(), 0) << "no such window: nothing captures";
    SetCapture(child);
    // Destroying the holder must end the capture without a call to ReleaseCapture.
    DestroyWindow(child);
    EXPECT_EQ(GetCapture(), 0);
}

TEST_F(User, FrameRectDrawsOnlyTheEdge) {
    HDC screen = GetDC(0);
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    // Covers x from 20 to 59 and y from 30 to 49, so (59, 49) is the last corner drawn.
    RECT r{20, 30, 60, 50};
    EXPECT_EQ(FrameRect(screen, &r, red), 1);
    EXPECT_EQ(ScreenPixel(20, 30), RGB(255, 0, 0));
    EXPECT_EQ(ScreenPixel(59, 49), RGB(255, 0, 0));
    EXPECT_EQ(ScreenPixel(40, 30), RGB(255, 0, 0));
    EXPECT_EQ(ScreenPixel(20, 40), RGB(255, 0, 0));
    EXPECT_EQ(ScreenPixel(21, 31), kDesktopColor) << "the inside is left alone";
    EXPECT_EQ(ScreenPixel(60, 50), kDesktopColor) << "right and bottom edges are exclusive";
    EXPECT_EQ(FrameRect(screen, nullptr, red), 0);
    // TearDown would count the brush as a leak if it were kept.
    DeleteObject(red);
    ReleaseDC(0, screen);
}

TEST_F(User, DrawTextMeasuresWrapsAndCentres) {
    HDC screen = GetDC(0);
    // With an opaque background the box behind the letters could be counted as ink and upset the
    // centring check.
    SetBkMode(screen, TRANSPARENT);
    const std::string words = "one two three four five six";
    RECT one{0, 0, 1000, 0};
    // DT_CALCRECT draws nothing and writes the measured size back into the rectangle, so one.right
    // becomes the text's width, used for the narrow box below.
    int lineHeight = DrawText(screen, words.c_str(), -1, &one, DT_CALCRECT | DT_SINGLELINE);
    EXPECT_GT(lineHeight, 0);
    EXPECT_EQ(one.bottom - one.top, lineHeight);
    RECT narrow{0, 0, static_cast<int16_t>((one.right - one.left) / 2), 0};
    int wrapped = DrawText(screen, words.c_str(), -1, &narrow, DT_CALCRECT | DT_WORDBREAK);
    EXPECT_GE(wrapped, 2 * lineHeight) << "half the width takes at least two lines";
    EXPECT_LE(narrow.right, (one.right - one.left) / 2);

    RECT box{40, 40, 240, 100};
    DrawText(screen, "Centred", -1, &box, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    RECT ink = InkBox(box);
    ASSERT_LT(ink.left, ink.right) << "the text was drawn";
    // Left and right margins may differ by 2 pixels, from rounding and the space around letters.
    // The vertical check allows 4, because the letters do not fill the height of the line.
    EXPECT_NEAR(ink.left - box.left, box.right - ink.right, 2);
    EXPECT_NEAR(ink.top - box.top, box.bottom - ink.bottom, 4);
    ReleaseDC(0, screen);
}

}  // namespace
