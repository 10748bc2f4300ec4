// Timers, idle waits and the caret's blink, on a test clock that each wait moves on by a
// step: WM_TIMER comes due period by period and ends the wait it falls in, a wait with
// nothing to show draws nothing, and the focused edit's caret blinks in a window but not
// headless.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/host/settings.h"
#include "platform/win/windows.h"
#include "tests/win/stepped_presenter.h"
#include "tests/win/test_app.h"

namespace {

using namespace win;
using testwin::Seen;
using testwin::Step;

constexpr LPCSTR kClass = "TimerTestWindow";

// Window and timer procedures are plain functions with no link to the fixture, so they report here
// through g_log. Run fills timerTimes, the procedures fill the two id lists.
struct Log {
    std::vector<DWORD> timerTimes;
    std::vector<UINT> timerIds;
    std::vector<UINT> procIds;
    UINT windowlessId = 0;
    bool killFirst = false;
};
Log* g_log = nullptr;

LRESULT TimerWindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_TIMER) {
        g_log->timerIds.push_back(wp);
        // The timer is killed from inside its own message, after the id is logged, so exactly one
        // entry remains for it.
        if (g_log->killFirst) {
            KillTimer(hwnd, wp);
        }
        return 0;
    }
    return DefWindowProc(hwnd, msg, wp, lp);
}

// Reached through DispatchMessage for a timer set with a procedure. Such a message has no window
// here, so it never gets to TimerWindowProc.
void TimerProc(HWND, UINT, UINT id, DWORD) { g_log->procIds.push_back(id); }

class Timers : public ::testing::Test {
protected:
    void SetUp() override {
        testapp::UseHeadlessDesktop(320, 200);
        ResetDesktop();
        g_log = &log;
    }
    void TearDown() override {
        g_log = nullptr;
        ResetDesktop();
    }

    // Shows the desktop through a stepped presenter and makes the test window.
    HWND Start(std::vector<Step> steps, bool headless = false) {
        auto p =
            std::make_unique<testwin::SteppedPresenter>(std::move(steps), headless, &seen, &frames);
        // The plain pointer is taken before the move hands ownership to the layer. Caret uses it
        // later to set onWait.
        presenter = p.get();
        UsePresenter(std::move(p), true);
        // The clock goes back to zero before the layer reads it, so all times in the tests count
        // from the start of the run.
        testwin::TestClock() = 0;
        UseClock(testwin::ReadTestClock);
        WNDCLASS wc{};
        wc.lpfnWndProc = TimerWindowProc;
        wc.lpszClassName = kClass;
        wc.hbrBackground = static_cast<HBRUSH>(COLOR_WINDOW + 1);
        EXPECT_TRUE(RegisterClass(&wc));
        HWND w = CreateWindow(kClass, "Timers", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 240, 150,
                              0, 0, 0, nullptr);
        EXPECT_NE(w, 0);
        return w;
    }
    // Nothing in the tests posts a quit: the loop ends when the presenter's steps are used up, so
    // the steps set how long a test lasts.
    void Run() {
        MSG m;
        while (GetMessage(&m, 0, 0, 0)) {
            // Only timers that belong to a window are timed here. Windowless ones are counted by
            // TimerProc.
            if (m.message == WM_TIMER && m.hwnd) {
                g_log->timerTimes.push_back(m.time);
            }
            TranslateMessage(&m);
            DispatchMessage(&m);
        }
    }
    // Steps that bring no input: Idle(10, 100) moves the clock from 0 to 1000 ms in ten waits.
    static std::vector<Step> Idle(int waits, DWORD millis) {
        return std::vector<Step>(static_cast<size_t>(waits), Step{millis, {}});
    }

    Log log;
    std::vector<Seen> seen;
    int frames = 0;
    testwin::SteppedPresenter* presenter = nullptr;
};

TEST_F(Timers, ComeDuePeriodByPeriodAndEndTheWaitTheyFallIn) {
    HWND w = Start(Idle(10, 100));
    ASSERT_EQ(SetTimer(w, 7, 250, nullptr), 1);
    // Three messages are all that fit: 300 + 250 = 550 is seen at 600, 600 + 250 = 850 at 900, and
    // the next, at 1150, lies beyond the last step at 1000.
    Run();
    // Due at 250, handed out at the first look after it (300), then a period from then on.
    EXPECT_EQ(log.timerTimes, (std::vector<DWORD>{300, 600, 900}));
    EXPECT_EQ(log.timerIds, (std::vector<UINT>{7, 7, 7}));
    ASSERT_FALSE(seen.empty());
    // The deadline is in microseconds, so 250 ms is 250000, with 5 ms of play either way.
    EXPECT_NEAR(static_cast<double>(seen[0].deadlineAfter), 250000.0, 5000.0)
        << "the first wait ends when the timer is due";
}

TEST_F(Timers, KilledOrWindowlessOrOfAWindowGoneAsTheyShould) {
    HWND w = Start(Idle(10, 100));
    log.killFirst = true;
    SetTimer(w, 1, 100, nullptr);
    // With no window the id passed in is not used. The layer picks one and returns it, and
    // TimerProc is later given the same id.
    log.windowlessId = SetTimer(0, 0, 200, TimerProc);
    EXPECT_NE(log.windowlessId, 0);
    EXPECT_EQ(SetTimer(0, 0, 200, nullptr), 0) << "a timer with nobody to tell is refused";
    EXPECT_EQ(SetTimer(0x7777, 1, 200, nullptr), 0) << "no such window";
    HWND other =
        CreateWindow(kClass, "Other", WS_OVERLAPPEDWINDOW, 0, 0, 100, 80, 0, 0, 0, nullptr);
    SetTimer(other, 2, 100, nullptr);
    // Destroying the window must take its timer along, so id 2 may not turn up in timerIds.
    DestroyWindow(other);
    Run();
    EXPECT_EQ(log.timerIds, (std::vector<UINT>{1})) << "killed at its first; the other's went";
    // Due at 200, 400, 600, 800 and 1000 ms, each exactly on a step, so no period is lengthened by
    // waiting for the next look.
    EXPECT_EQ(log.procIds.size(), 5u) << "every 200 ms of the 1000";
    for (UINT id : log.procIds) {
        EXPECT_EQ(id, log.windowlessId);
    }
    EXPECT_FALSE(KillTimer(w, 1)) << "already gone";
}

TEST_F(Timers, AWaitWithNothingChangedDrawsNoFrame) {
    std::vector<Step> steps = Idle(5, 100);
    steps.push_back({100, {testwin::Mouse(host::InputEvent::Type::MouseMove, 150, 100)}});
    for (const Step& s : Idle(5, 100)) {
        steps.push_back(s);
    }
    Start(steps);
    Run();
    // Five idle steps, the move and five more make 11 waits. Each sample is taken as its wait
    // begins, so the move in step 5 first shows in seen[6].
    ASSERT_GE(seen.size(), 11u);
    EXPECT_EQ(frames, 2) << "the first picture and the pointer's move, nothing for idle waits";
    for (size_t i = 1; i < 6; ++i) {
        EXPECT_EQ(seen[i].generation, seen[0].generation);
    }
    EXPECT_NE(seen[6].generation, seen[5].generation);
    // If generations were untracked, the equal values above would prove nothing about the drawing.
    EXPECT_NE(seen[0].generation, host::kUntracked);
    EXPECT_GE(seen[1].deadlineAfter, 900000u) << "nothing due: a long sleep";
}

// The focused edit's caret, sampled at every wait: whether a black pixel shows inside it.
class Caret : public Timers {
protected:
    std::vector<bool> Sample(std::vector<Step> steps, bool headless) {
        HWND top = Start(std::move(steps), headless);
        HWND edit = CreateWindow("EDIT", "", WS_CHILD | WS_VISIBLE | WS_BORDER, 10, 10, 120, 22,
                                 top, static_cast<HMENU>(5), 0, nullptr);
        // The caret belongs to the focused edit, so without this call there would be nothing to
        // sample.
        SetFocus(edit);
        std::vector<bool> shown;
        presenter->onWait = [&shown, edit] {
            RECT r;
            GetWindowRect(edit, &r);
            bool black = false;
            // Three pixels are left out on each side to keep the black border from counting. The
            // edit is empty, so black inside can only be the caret.
            for (int y = r.top + 3; y < r.bottom - 3; ++y) {
                for (int x = r.left + 3; x < r.right - 3; ++x) {
                    black = black || ScreenPixel(x, y) == RGB(0, 0, 0);
                }
            }
            shown.push_back(black);
        };
        Run();
        return shown;
    }
};

TEST_F(Caret, BlinksEvery530MillisecondsInAWindow) {
    std::vector<bool> shown = Sample(Idle(13, 100), false);
    // Thirteen steps give fourteen samples, at 0, 100 and so on up to 1300 ms, the last one after
    // the final step.
    ASSERT_EQ(shown.size(), 14u);
    for (size_t i = 0; i < shown.size(); ++i) {
        const DWORD at = static_cast<DWORD>(i * 100);
        // The change due at 530 is seen at 600, and the next period runs from there: 600 + 530 =
        // 1130, seen at 1200. Counting from 530 instead would show the caret again at 1100.
        EXPECT_EQ(shown[i], at < 600 || at >= 1200) << "at " << at << " ms";
    }
}

TEST_F(Caret, AKeyShowsItAtOnceAndTheBlinkStartsOver) {
    std::vector<Step> steps = Idle(7, 100);                  // hidden from the wait at 600 ms
    steps.push_back({100, testwin::Press(host::Key::End)});  // no text to see, only the caret
    for (const Step& s : Idle(6, 100)) {
        steps.push_back(s);
    }
    std::vector<bool> shown = Sample(steps, false);
    ASSERT_EQ(shown.size(), 15u);
    EXPECT_FALSE(shown[6]);
    EXPECT_FALSE(shown[7]);
    // The key comes in step 7, which ends at 800 ms. The blink restarts there, so the caret is due
    // to hide at 1330: still shown at 1300, hidden at 1400.
    EXPECT_TRUE(shown[8]) << "a key at 800 ms: shown at once";
    EXPECT_TRUE(shown[13]) << "530 ms after the key not yet hidden again";
    EXPECT_FALSE(shown[14]);
}

TEST_F(Caret, NeverBlinksHeadless) {
    // The same 1300 ms in which the windowed caret goes out and comes back.
    for (bool shown : Sample(Idle(13, 100), true)) {
        EXPECT_TRUE(shown) << "every screenshot shows the caret";
    }
}

}  // namespace
