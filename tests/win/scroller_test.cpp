// The framework's scroller on a bordered child window with both scroll bars, as the viewer's
// picture window has it: pixel units, line and page steps, live thumb tracking, hidden bars
// at range 0, ranges past what a scroll bar holds, and the paint origin.
#include <gtest/gtest.h>

#include "platform/host/settings.h"
#include "platform/win/owl.h"
#include "tests/win/test_app.h"

namespace {

using namespace win;

class Scroller : public ::testing::Test {
protected:
    void SetUp() override {
        testapp::UseHeadlessDesktop(640, 480);
        ResetDesktop();
        gdi = LiveGdiObjects();
        main = new TWindow(nullptr, "Main");
        ASSERT_TRUE(main->Create());
        child = new TWindow(main, nullptr);
        child->Attr.Style = WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | WS_HSCROLL;
        child->Scroller = new TScroller(child, 1, 1, 200, 200);
        ASSERT_TRUE(child->Create());
        MoveWindow(child->HWindow, 0, 0, 100, 80, TRUE);
    }
    void TearDown() override {
        delete main;  // the child goes with it
        EXPECT_EQ(LiveGdiObjects(), gdi);
        ResetDesktop();
    }
    RECT Client() const {
        RECT r;
        GetClientRect(child->HWindow, &r);
        return r;
    }
    TWindow* main = nullptr;
    TWindow* child = nullptr;
    int gdi = 0;
};

TEST_F(Scroller, RangeZeroHidesItsBarAndTheClientGrows) {
    TScroller& s = *child->Scroller;
    s.SetRange(300, 0);
    int lo = -1, hi = -1;
    GetScrollRange(child->HWindow, SB_HORZ, &lo, &hi);
    EXPECT_EQ(hi, 300);
    GetScrollRange(child->HWindow, SB_VERT, &lo, &hi);
    EXPECT_EQ(hi, 0);
    // 100 x 80 outside: 1-pixel border each side; the horizontal bar shares the bottom border.
    EXPECT_EQ(Client().right, 98);
    EXPECT_EQ(Client().bottom, 78 - 16);
    s.SetRange(0, 0);
    EXPECT_EQ(Client().bottom, 78);
}

TEST_F(Scroller, StepsPagesAndThumbMoveThePosition) {
    TScroller& s = *child->Scroller;
    s.SetRange(300, 300);
    struct Step {
        UINT code;
        int thumb;
        LONG expected;
    } steps[] = {
        {SB_LINEDOWN, 0, 1},
        {SB_PAGEDOWN, 0, 1 + Client().right},  // a page is one client width
        {SB_LINEUP, 0, Client().right},
        {SB_THUMBTRACK, 250, 250},  // followed live
        {SB_BOTTOM, 0, 300},
        {SB_PAGEDOWN, 0, 300},  // clamped at the range
        {SB_TOP, 0, 0},
        {SB_LINEUP, 0, 0},
    };
    for (const Step& st : steps) {
        SendMessage(child->HWindow, WM_HSCROLL, st.code,
                    MAKELPARAM(static_cast<WORD>(st.thumb), 0));
        EXPECT_EQ(s.XPos, st.expected) << "code " << st.code;
        EXPECT_EQ(GetScrollPos(child->HWindow, SB_HORZ), st.expected);
    }
    s.ScrollTo(120, 1000);
    EXPECT_EQ(s.YPos, 300);
    s.SetRange(50, 50);  // a smaller range pulls the position in
    EXPECT_EQ(s.XPos, 50);
    EXPECT_EQ(s.YPos, 50);
}

TEST_F(Scroller, RangesPastTheScrollBarsLimitAreScaled) {
    TScroller& s = *child->Scroller;
    s.SetRange(70000, 10);
    int lo = 0, hi = 0;
    GetScrollRange(child->HWindow, SB_HORZ, &lo, &hi);
    EXPECT_EQ(hi, 32767);
    s.ScrollTo(70000, 0);
    EXPECT_EQ(GetScrollPos(child->HWindow, SB_HORZ), 32767);
    SendMessage(child->HWindow, WM_HSCROLL, SB_THUMBPOSITION, MAKELPARAM(16384, 0));
    EXPECT_NEAR(s.XPos, 35000, 5);
}

TEST_F(Scroller, PaintOriginIsMinusThePosition) {
    TScroller& s = *child->Scroller;
    s.SetRange(300, 300);
    s.ScrollTo(30, 20);
    HDC dc = GetDC(child->HWindow);
    PAINTSTRUCT ps{};
    s.BeginView(dc, ps);
    DWORD org = GetViewportOrg(dc);
    EXPECT_EQ(static_cast<int16_t>(LOWORD(org)), -30);
    EXPECT_EQ(static_cast<int16_t>(HIWORD(org)), -20);
    ReleaseDC(child->HWindow, dc);
}

}  // namespace
