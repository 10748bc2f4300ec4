// Moving and sizing a window with the mouse and from the keyboard as a person sees it: the
// dotted outline inverted over the screen while the pointer or the keys go, the window itself
// moved only at the end, nothing of the outline left behind, and the pointer's shapes over a
// sizing border and while moving.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "platform/host/settings.h"
#include "platform/win/gdi/canvas.h"
#include "platform/win/user/cursors.h"
#include "platform/win/windows.h"
#include "tests/win/desktop_pixels.h"
#include "tests/win/stepped_presenter.h"
#include "tests/win/test_app.h"

namespace {

using namespace win;
using host::InputEvent;
using host::Key;
using testwin::Mouse;
using testwin::PointerAt;
using testwin::Press;
using testwin::Shown;
using testwin::Step;

// Plays scripted mouse and key steps to one window on a headless desktop, checking captured pixels
// during the run and the window's rectangle after it. Run gives the steps to a SteppedPresenter,
// which calls back as each wait begins, before that wait's own step is delivered; wait n therefore
// shows the result of the first n steps. The callbacks only store what they saw, and the
// expectations follow once the message loop has ended.
constexpr LPCSTR kClass = "MoveSizeTestWindow";
// The box covers x 40 to 239 and y 30 to 179, which leaves room on the 400 by 300 desktop for
// every drag below.
constexpr int kX = 40, kY = 30, kW = 200, kH = 150;
const COLORREF kDesktopColor = RGB(0, 128, 128);

// Whether the rendered desktop shows the dotted outline along the box's top edge: every other
// pixel inverted, the ones between as the screen has them.
bool OutlineAlongTop(const DesktopPixels& d, const RECT& box) {
    // The outline exists only in the capture: ScreenPixel gives the colour beneath it, and the two
    // are compared pixel by pixel. Both counts matter, since a solid inverted line would leave
    // kept at 0 and an absent outline would leave inverted at 0.
    int inverted = 0, kept = 0;
    for (int x = box.left + 30; x < box.right - 30; ++x) {
        const int y = box.top + 1;
        const COLORREF under = ScreenPixel(x, y), shown = Shown(d, x, y);
        // The dots are fixed to screen coordinates, not to the box: with its top at 90 the row is
        // 91, so the odd columns are the inverted ones.
        if (((x + y) & 1) == 0) {
            inverted += shown == (under ^ 0xFFFFFF);
        } else {
            kept += shown == under;
        }
    }
    // A box 200 wide has 140 pixels checked, 70 of each kind, and passes with at least 69 of each.
    const int half = (box.right - box.left - 60) / 2;
    return inverted >= half - 1 && kept >= half - 1;
}

class MoveSize : public ::testing::Test {
protected:
    void SetUp() override {
        testapp::UseHeadlessDesktop(400, 300);
        // Every test registers the same class name, so the desktop is cleared first as well as in
        // TearDown.
        ResetDesktop();
        WNDCLASS wc{};
        wc.lpfnWndProc = DefWindowProc;
        wc.lpszClassName = kClass;
        // A system colour used as a class brush is passed plus one, so that colour 0 differs from
        // no brush.
        wc.hbrBackground = static_cast<HBRUSH>(COLOR_WINDOW + 1);
        ASSERT_TRUE(RegisterClass(&wc));
        window = CreateWindow(kClass, "Move me", WS_OVERLAPPEDWINDOW | WS_VISIBLE, kX, kY, kW, kH,
                              0, 0, 0, nullptr);
        ASSERT_NE(window, 0);
    }
    void TearDown() override { ResetDesktop(); }

    // Runs the steps; `look` sees the desktop at the start of each wait (wait number, pixels).
    void Run(std::vector<Step> steps, std::function<void(int, const DesktopPixels&)> look) {
        auto p =
            std::make_unique<testwin::SteppedPresenter>(std::move(steps), true, &seen, &frames);
        int wait = 0;
        // The first call gets number 0, when no step has been delivered yet.
        p->onWait = [&wait, &look] { look(wait++, CaptureDesktop()); };
        UsePresenter(std::move(p), true);
        MSG m;
        // Ends when GetMessage returns 0, after the presenter has run out of steps and queued its
        // Quit event.
        while (GetMessage(&m, 0, 0, 0)) {
            // Turns key presses into character messages.
            TranslateMessage(&m);
            DispatchMessage(&m);
        }
    }
    RECT Rect() const {
        RECT r;
        GetWindowRect(window, &r);
        return r;
    }
    // Whether every pixel outside the window's box shows the desktop: nothing left behind.
    bool NothingOutside(const DesktopPixels& d) const {
        // Takes the window's present place, so after a move the old place has to show the desktop
        // again. A leftover inverted desktop pixel would be RGB(255, 127, 127), which none of the
        // three allowed colours matches.
        const RECT r = Rect();
        for (int y = 0; y < d.height; ++y) {
            for (int x = 0; x < d.width; ++x) {
                const bool inside = x >= r.left && x < r.right && y >= r.top && y < r.bottom;
                if (!inside && Shown(d, x, y) != kDesktopColor && Shown(d, x, y) != RGB(0, 0, 0) &&
                    Shown(d, x, y) != RGB(255, 255, 255)) {
                    return false;  // black and white only where the pointer is
                }
            }
        }
        return true;
    }

    HWND window = 0;
    std::vector<testwin::Seen> seen;
    int frames = 0;
};

TEST_F(MoveSize, CaptionDragShowsTheOutlineAndMovesTheWindowOnRelease) {
    const int gx = kX + 60, gy = kY + 10;  // on the caption
    bool outlineSeen = false, windowStayed = true, clean = false;
    Run({{0,
          {Mouse(InputEvent::Type::MouseMove, gx, gy),
           Mouse(InputEvent::Type::MouseDown, gx, gy, 1)}},
         {0, {Mouse(InputEvent::Type::MouseMove, gx + 50, gy + 40)}},
         {0, {Mouse(InputEvent::Type::MouseMove, gx + 70, gy + 60)}},
         {0, {Mouse(InputEvent::Type::MouseUp, gx + 70, gy + 60, 1)}},
         {0, {}}},
        [&](int wait, const DesktopPixels& d) {
            // Three steps are done: the press and both moves. The box is offset by the pointer's
            // whole distance from the press, not by the last move alone, so its corner is at 110,
            // 90.
            if (wait == 3) {  // dragged 70, 60 and still held
                outlineSeen = OutlineAlongTop(d, {kX + 70, kY + 60, kX + 70 + kW, kY + 60 + kH});
                windowStayed = Rect().left == kX && Rect().top == kY;
            }
            // The release has been handled, so the rectangle is already the new one.
            if (wait == 4) {
                clean = NothingOutside(d);
            }
        });
    EXPECT_TRUE(outlineSeen);
    EXPECT_TRUE(windowStayed) << "the window waits for the release";
    EXPECT_EQ(Rect().left, kX + 70);
    EXPECT_EQ(Rect().top, kY + 60);
    EXPECT_TRUE(clean) << "no trail of the outline or the old place";
}

TEST_F(MoveSize, PointerTakesTheSizingShapeOfTheBorderUnderIt) {
    struct Case {
        int x, y;
        LPCSTR shape;
    };
    // Points sit one pixel inside the window's edges, as the right edge is exclusive: the last
    // column is 239 and the point is at 238. Opposite corners share a diagonal shape, and the last
    // point lies on the bare desktop.
    const Case cases[] = {
        {kX + 1, kY + 70, IDC_SIZEWE},       {kX + kW - 2, kY + 70, IDC_SIZEWE},
        {kX + 100, kY + 1, IDC_SIZENS},      {kX + 100, kY + kH - 2, IDC_SIZENS},
        {kX + 1, kY + 1, IDC_SIZENWSE},      {kX + kW - 2, kY + kH - 2, IDC_SIZENWSE},
        {kX + kW - 2, kY + 1, IDC_SIZENESW}, {kX + 1, kY + kH - 2, IDC_SIZENESW},
        {kX + 100, kY + 80, IDC_ARROW},      {10, 10, IDC_ARROW},
    };
    std::vector<Step> steps;
    for (const Case& c : cases) {
        steps.push_back({0, {Mouse(InputEvent::Type::MouseMove, c.x, c.y)}});
    }
    std::vector<bool> right;
    Run(steps, [&](int wait, const DesktopPixels& d) {
        // Wait 0 comes before any move, so case i is seen at wait i + 1. Ten steps give waits 0 to
        // 10, which keeps the index within the table.
        if (wait >= 1) {
            const Case& c = cases[wait - 1];
            right.push_back(PointerAt(d, c.shape, c.x, c.y));
        }
    });
    // Stops here if a wait was missed, before results are matched to cases by index.
    ASSERT_EQ(right.size(), std::size(cases));
    for (size_t i = 0; i < right.size(); ++i) {
        EXPECT_TRUE(right[i]) << "case " << i;
    }
}

TEST_F(MoveSize, CornerDragSizesByTheOutline) {
    // The grip is slightly inside the corner, and the size grows by the distance dragged rather
    // than jumping to the pointer: 200 + 40 by 150 + 30.
    const int gx = kX + kW - 2, gy = kY + kH - 2;
    bool outlineSeen = false, shaped = false, clean = false;
    Run({{0,
          {Mouse(InputEvent::Type::MouseMove, gx, gy),
           Mouse(InputEvent::Type::MouseDown, gx, gy, 1)}},
         {0, {Mouse(InputEvent::Type::MouseMove, gx + 40, gy + 30)}},
         {0, {Mouse(InputEvent::Type::MouseUp, gx + 40, gy + 30, 1)}},
         {0, {}}},
        [&](int wait, const DesktopPixels& d) {
            if (wait == 2) {
                // The top left corner stays put; only the right and bottom edges follow the
                // pointer.
                outlineSeen = OutlineAlongTop(d, {kX, kY, kX + kW + 40, kY + kH + 30});
                shaped = PointerAt(d, IDC_SIZENWSE, gx + 40, gy + 30);
            }
            if (wait == 3) {
                clean = NothingOutside(d);
            }
        });
    EXPECT_TRUE(outlineSeen);
    EXPECT_TRUE(shaped) << "the sizing shape stays while the corner is dragged";
    EXPECT_EQ(Rect().right - Rect().left, kW + 40);
    EXPECT_EQ(Rect().bottom - Rect().top, kH + 30);
    EXPECT_TRUE(clean);
}

TEST_F(MoveSize, KeyboardMoveShowsTheFourWayPointerAndTheOutlineUntilEnter) {
    bool outlineSeen = false, fourWay = false, stayed = false, clean = false;
    // Alt+Space opens the system menu and m picks its Move command. Each Left then shifts the
    // outline by 8 pixels, and Enter commits the move.
    Run({{0, Press(Key::Space, ' ', host::ModAlt)},
         {0, Press(Key::Char, 'm')},
         {0, Press(Key::Left)},
         {0, Press(Key::Left)},
         {0, Press(Key::Enter)},
         {0, {}}},
        [&](int wait, const DesktopPixels& d) {
            if (wait == 4) {  // two steps left
                // Two presses take the left edge from 40 to 24, while the window itself still
                // stands at 40.
                outlineSeen = OutlineAlongTop(d, {kX - 16, kY, kX - 16 + kW, kY + kH});
                // No mouse event is sent in this run; the pointer is expected at the middle of the
                // outline, at 124, 105.
                fourWay = PointerAt(d, IDC_SIZE, kX - 16 + kW / 2, kY + kH / 2);
                stayed = Rect().left == kX;
            }
            if (wait == 5) {
                clean = NothingOutside(d);
            }
        });
    EXPECT_TRUE(outlineSeen);
    EXPECT_TRUE(fourWay);
    EXPECT_TRUE(stayed);
    EXPECT_EQ(Rect().left, kX - 16);
    EXPECT_TRUE(clean) << "and with Enter the outline and the pointer go";
}

}  // namespace
