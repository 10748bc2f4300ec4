// A window's scroll bar held down with the mouse, and the host's wheel, on a test clock that
// each wait moves on: the arrow and the shaft step once at the press, again after a pause and
// then quickly while held on the part pressed; the wheel steps the bar of the window under
// the pointer.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include "platform/host/settings.h"
#include "platform/win/windows.h"
#include "tests/win/stepped_presenter.h"
#include "tests/win/test_app.h"

namespace {

using namespace win;
using host::InputEvent;
using testwin::Mouse;
using testwin::Step;

constexpr LPCSTR kClass = "ScrollTestWindow";
constexpr int kRange = 100, kPage = 10;

std::vector<UINT>* g_codes = nullptr;

LRESULT ScrollWindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg != WM_VSCROLL && msg != WM_HSCROLL) {
        return DefWindowProc(hwnd, msg, wp, lp);
    }
    g_codes->push_back(wp);
    const int bar = msg == WM_VSCROLL ? SB_VERT : SB_HORZ;
    const int pos = GetScrollPos(hwnd, bar);
    const int step = wp == SB_LINEUP     ? -1
                     : wp == SB_LINEDOWN ? 1
                     : wp == SB_PAGEUP   ? -kPage
                     : wp == SB_PAGEDOWN ? kPage
                                         : 0;
    SetScrollPos(hwnd, bar, pos + step, TRUE);
    return 0;
}

struct Place {
    int x, y;
};

class ScrollBars : public ::testing::Test {
protected:
    void SetUp() override {
        testapp::UseHeadlessDesktop(320, 240);
        ResetDesktop();
        g_codes = &codes;
        WNDCLASS wc{};
        wc.lpfnWndProc = ScrollWindowProc;
        wc.lpszClassName = kClass;
        ASSERT_TRUE(RegisterClass(&wc));
        window = CreateWindow(kClass, "Scroll", WS_OVERLAPPEDWINDOW | WS_VSCROLL | WS_VISIBLE, 10,
                              10, 240, 200, 0, 0, 0, nullptr);
        ASSERT_NE(window, 0);
        SetScrollRange(window, SB_VERT, 0, kRange, TRUE);
        POINT origin{0, 0};
        ScreenToClient(window, &origin);
        RECT c;
        GetClientRect(window, &c);
        left = -origin.x;
        top = -origin.y;
        right = left + c.right;
        bottom = top + c.bottom;
    }
    void TearDown() override {
        g_codes = nullptr;
        ResetDesktop();
    }

    // Runs the steps on the test clock, then ends the run.
    void Run(std::vector<Step> steps, std::function<void(int)> look = nullptr) {
        auto p =
            std::make_unique<testwin::SteppedPresenter>(std::move(steps), true, &seen, &frames);
        int wait = 0;
        if (look) {
            p->onWait = [&wait, &look] { look(wait++); };
        }
        UsePresenter(std::move(p), true);
        testwin::TestClock() = 0;
        UseClock(testwin::ReadTestClock);
        MSG m;
        while (GetMessage(&m, 0, 0, 0)) {
            DispatchMessage(&m);
        }
    }
    // Pressed at `at`, held for `waits` waits of 50 ms (the pointer moving to `moveTo` at wait
    // `moveAt`, if given), released.
    static std::vector<Step> Hold(Place at, int waits, int moveAt = -1, Place moveTo = {0, 0}) {
        std::vector<Step> steps;
        steps.push_back({0,
                         {Mouse(InputEvent::Type::MouseMove, at.x, at.y),
                          Mouse(InputEvent::Type::MouseDown, at.x, at.y, 1)}});
        for (int i = 0; i < waits; ++i) {
            Step s{50, {}};
            if (i == moveAt) {
                s.events.push_back(Mouse(InputEvent::Type::MouseMove, moveTo.x, moveTo.y));
            }
            steps.push_back(s);
        }
        steps.push_back({0, {Mouse(InputEvent::Type::MouseUp, at.x, at.y, 1)}});
        return steps;
    }
    int Count(UINT code) const {
        return static_cast<int>(std::count(codes.begin(), codes.end(), code));
    }
    Place DownArrow() const { return {right + 8, bottom - 8}; }
    Place LowShaft() const { return {right + 8, bottom - 40}; }

    HWND window = 0;
    int left = 0, top = 0, right = 0, bottom = 0;
    std::vector<UINT> codes;
    std::vector<testwin::Seen> seen;
    int frames = 0;
};

TEST_F(ScrollBars, AHeldArrowStepsAgainAfterAPauseThenQuickly) {
    // 1 s held: the press, then every 50 ms from 500 ms on.
    Run(Hold(DownArrow(), 20));
    EXPECT_EQ(Count(SB_LINEDOWN), 12);
    EXPECT_EQ(Count(SB_ENDSCROLL), 1);
    EXPECT_EQ(codes.back(), SB_ENDSCROLL);
    EXPECT_EQ(GetScrollPos(window, SB_VERT), 12);
    EXPECT_EQ(GetCapture(), 0) << "the capture ends with the press";
}

TEST_F(ScrollBars, AShortClickStepsOnce) {
    Run(Hold(DownArrow(), 2));
    EXPECT_EQ(Count(SB_LINEDOWN), 1);
    EXPECT_EQ(Count(SB_ENDSCROLL), 1);
}

TEST_F(ScrollBars, RepeatsOnlyWhileThePointerStaysOnThePartPressed) {
    // Off the arrow at 700 ms (steps at 500, 550, 600, 650 besides the press).
    Run(Hold(DownArrow(), 20, 13, {left + 20, top + 20}));
    EXPECT_EQ(Count(SB_LINEDOWN), 5);
}

TEST_F(ScrollBars, AHeldShaftPagesUntilTheThumbReachesThePointer) {
    Run(Hold(LowShaft(), 40));
    const int pages = Count(SB_PAGEDOWN);
    EXPECT_GT(pages, 1) << "it repeats";
    EXPECT_LT(pages, 10) << "and stops at the pointer instead of running to the end";
    EXPECT_LT(GetScrollPos(window, SB_VERT), kRange);
    EXPECT_EQ(Count(SB_LINEDOWN), 0);
}

TEST_F(ScrollBars, AHeldArrowLooksPushedInUntilReleased) {
    const Place a = DownArrow();
    auto arrow = [a] {
        std::vector<COLORREF> px;
        DesktopPixels d = CaptureDesktop();
        for (int y = a.y - 7; y <= a.y + 7; ++y) {
            for (int x = a.x - 7; x <= a.x + 7; ++x) {
                const uint8_t* p = d.rgb + 3 * (static_cast<size_t>(y) * d.width + x);
                px.push_back(RGB(p[0], p[1], p[2]));
            }
        }
        return px;
    };
    std::vector<std::vector<COLORREF>> looks;
    std::vector<Step> steps = Hold(a, 3);
    steps.insert(steps.begin(), Step{0, {Mouse(InputEvent::Type::MouseMove, a.x, a.y)}});
    steps.push_back({0, {}});
    Run(steps, [&](int) { looks.push_back(arrow()); });
    ASSERT_EQ(looks.size(), 8u);  // start, pointer there, pressed, three held, released, after
    EXPECT_NE(looks[2], looks[1]) << "pushed in while held";
    EXPECT_EQ(looks[3], looks[2]);
    EXPECT_EQ(looks[7], looks[1]) << "and out again once released";
}

TEST_F(ScrollBars, TheWheelStepsTheBarOfTheWindowUnderThePointer) {
    auto wheel = [](int x, int y, int notches) {
        InputEvent e = Mouse(InputEvent::Type::MouseWheel, x, y);
        e.wheel = notches;
        return e;
    };
    SetScrollPos(window, SB_VERT, 50, TRUE);
    const int cx = (left + right) / 2, cy = (top + bottom) / 2;
    Run({{0, {wheel(cx, cy, -1)}}, {0, {wheel(cx, cy, 2)}}, {0, {wheel(300, 230, -5)}}});
    // Three lines a notch; the desktop beside the window has no bar to turn.
    EXPECT_EQ(Count(SB_LINEDOWN), 3);
    EXPECT_EQ(Count(SB_LINEUP), 6);
    EXPECT_EQ(Count(SB_ENDSCROLL), 2);
    EXPECT_EQ(GetScrollPos(window, SB_VERT), 47);
}

}  // namespace
