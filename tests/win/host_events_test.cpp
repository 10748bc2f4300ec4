// What the host tells the desktop besides keys and buttons: its pointer leaving and entering
// the window, its keyboard focus going and coming, a file dropped on it; and the pointer's shape
// over a modal box while the program shows the hourglass.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/host/settings.h"
#include "platform/win/dos_names.h"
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

constexpr LPCSTR kClass = "HostEventsTestWindow";
// The window lies wholly inside the 400 x 300 desktop that SetUp asks for, and the tests add
// offsets to these values: a client point is (40 + 100, 30 + 80) = (140, 110), a caption point (40
// + 30, 30 + 10) = (70, 40).
constexpr int kX = 40, kY = 30, kW = 200, kH = 150;

InputEvent HostEvent(InputEvent::Type type, const std::string& path = "") {
    InputEvent e;
    e.type = type;
    e.path = path;
    return e;
}

struct Drop {
    UINT count;
    std::string name;
};

// Shared between the window procedure, which has no way to the fixture, and the test bodies. It
// outlives each test, so SetUp clears it; otherwise a drop from an earlier case would be counted
// again.
std::vector<Drop>& Dropped() {
    static std::vector<Drop> drops;
    return drops;
}

LRESULT DropProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_DROPFILES) {
        const auto drop = static_cast<HDROP>(wp);
        // Larger than a DOS path needs, because a file outside drive C: arrives under its host
        // path.
        char name[MAXPATH * 4] = {};
        // Index 0xFFFF asks for the number of files instead of a name.
        const UINT count = DragQueryFile(drop, 0xFFFF, nullptr, 0);
        DragQueryFile(drop, 0, name, sizeof name);
        Dropped().push_back({count, name});
        // Releases the drop handle, so the count and the name have to be copied out before this.
        DragFinish(drop);
        return 0;
    }
    return DefWindowProc(hwnd, msg, wp, lp);
}

class HostEvents : public ::testing::Test {
protected:
    void SetUp() override {
        testapp::UseHeadlessDesktop(400, 300);
        ResetDesktop();
        Dropped().clear();
        WNDCLASS wc{};
        wc.lpfnWndProc = DropProc;
        wc.lpszClassName = kClass;
        wc.hbrBackground = static_cast<HBRUSH>(COLOR_WINDOW + 1);
        // ClassCursor is virtual and is called here rather than in a constructor, so a derived
        // fixture's choice is the one used. A null result registers the class without a cursor,
        // and then a cursor set with SetCursor is not replaced by the class's own as the mouse
        // moves over the client area.
        wc.hCursor = ClassCursor() ? LoadCursor(0, ClassCursor()) : 0;
        ASSERT_TRUE(RegisterClass(&wc));
        window = CreateWindow(kClass, "Host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, kX, kY, kW, kH, 0,
                              0, 0, nullptr);
        ASSERT_NE(window, 0);
    }
    void TearDown() override { ResetDesktop(); }
    virtual LPCSTR ClassCursor() const { return IDC_ARROW; }

    // Runs the steps; `look` sees the desktop at the start of each wait (wait number, pixels).
    void Run(std::vector<Step> steps, std::function<void(int, const DesktopPixels&)> look) {
        // The presenter writes through pointers to seen and frames, which is why they are fixture
        // members and not locals of Run.
        auto p =
            std::make_unique<testwin::SteppedPresenter>(std::move(steps), true, &seen, &frames);
        int wait = 0;
        // Wait 0 comes before the first step, so wait n shows the desktop after n steps, and a
        // script of 5 steps gives waits 0 to 5. The callback has to be set before the presenter is
        // moved away, and it refers to locals of Run, so it may only be called while Run is
        // active.
        p->onWait = [&wait, &look] { look(wait++, CaptureDesktop()); };
        UsePresenter(std::move(p), true);
        MSG m;
        // DropProc posts no quit message, so the loop depends on GetMessage returning 0 once the
        // steps are used up.
        while (GetMessage(&m, 0, 0, 0)) {
            TranslateMessage(&m);
            DispatchMessage(&m);
        }
    }

    HWND window = 0;
    std::vector<testwin::Seen> seen;
    int frames = 0;
};

// A stock cursor by its resource number (IDC_ARROW's, IDC_WAIT's: the parameters are made
// before those constants are).
constexpr WORD kArrowId = 32512, kWaitId = 32514;
struct CursorCase {
    const char* name;
    WORD id;
};

class PointerOutside : public HostEvents, public ::testing::WithParamInterface<CursorCase> {
protected:
    // The arrow as the class's cursor; the hourglass as a busy program sets it, over a class
    // without one.
    LPCSTR ClassCursor() const override {
        return GetParam().id == kWaitId ? nullptr : MAKEINTRESOURCE(GetParam().id);
    }
};

TEST_P(PointerOutside, OwnPointerIsHiddenUntilTheHostPointerComesBack) {
    const LPCSTR id = MAKEINTRESOURCE(GetParam().id);
    SetCursor(LoadCursor(0, id));
    const int px = kX + 100, py = kY + 80;  // over the client area
    std::vector<bool> shown;
    Run({{0, {Mouse(InputEvent::Type::MouseMove, px, py)}},
         {0, {HostEvent(InputEvent::Type::PointerLeft)}},
         {0, {Mouse(InputEvent::Type::MouseMove, px, py)}},  // as a tracker would still report
         {0, {HostEvent(InputEvent::Type::PointerEntered)}},
         {0, {}}},
        [&](int wait, const DesktopPixels& d) {
            // At wait 0 the mouse has not yet been moved to (px, py), so that picture says nothing
            // about the pointer.
            if (wait >= 1) {
                shown.push_back(PointerAt(d, id, px, py));
            }
        });
    // Waits 1 to 5 in order: after the move, after the pointer left, after a move reported while
    // it is outside, after it entered again, and after an empty step. The second false shows that
    // a move alone does not bring the pointer back.
    EXPECT_EQ(shown, (std::vector<bool>{true, false, false, true, true}));
}

INSTANTIATE_TEST_SUITE_P(ArrowAndHourglass, PointerOutside,
                         ::testing::Values(CursorCase{"arrow", kArrowId},
                                           CursorCase{"hourglass", kWaitId}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(HostEvents, CaptionIsInactiveWhileTheHostWindowLacksTheFocus) {
    const int cx = kX + 30, cy = kY + 10;  // on the caption, clear of its boxes and title
    std::vector<COLORREF> caption;
    Run({{0, {HostEvent(InputEvent::Type::FocusLost)}},
         {0, {HostEvent(InputEvent::Type::FocusGained)}},
         {0, {}}},
        [&](int, const DesktopPixels& d) { caption.push_back(Shown(d, cx, cy)); });
    const COLORREF active = RGB(0, 0, 128), inactive = RGB(255, 255, 255);
    // The first entry is wait 0, before any step: the new window starts with an active caption.
    // Losing the focus turns it white, gaining it turns it navy again, and the empty last step
    // changes nothing.
    EXPECT_EQ(caption, (std::vector<COLORREF>{active, inactive, active, active}));
}

struct DropCase {
    const char* what;
    bool accepts;
    bool enabled;
    bool underDrive;  // the file lies under drive C:'s root
};

class FileDrop : public HostEvents, public ::testing::WithParamInterface<DropCase> {};

TEST_P(FileDrop, ReachesAnEnabledWindowThatTakesFilesByItsDosPath) {
    const DropCase& c = GetParam();
    const std::filesystem::path base =
        std::filesystem::temp_directory_path() / ("pcxkit_win_drop_" + std::to_string(getpid()));
    std::filesystem::remove_all(base);
    std::filesystem::create_directories(base / "drive" / "Pics");
    std::filesystem::create_directories(base / "elsewhere");
    const std::filesystem::path file =
        c.underDrive ? base / "drive" / "Pics" / "My Pic.pcx" : base / "elsewhere" / "a.pcx";
    std::ofstream(file) << "x";
    // Makes base/drive the root of C:, so base/drive/Pics/My Pic.pcx is C:\Pics\My Pic.pcx, with
    // its case and space kept. It has to be set before the drop is delivered.
    SetDriveRoot((base / "drive").string());
    DragAcceptFiles(window, c.accepts ? TRUE : FALSE);
    EnableWindow(window, c.enabled ? TRUE : FALSE);
    Run({{0, {HostEvent(InputEvent::Type::FileDropped, file.string())}}, {0, {}}},
        [](int, const DesktopPixels&) {});
    // Removed before the checks, so neither the early return nor a failed ASSERT leaves the
    // directory behind.
    std::filesystem::remove_all(base);
    if (!c.accepts || !c.enabled) {
        EXPECT_TRUE(Dropped().empty());
        return;
    }
    // Fatal on failure, since the next lines index the first element.
    ASSERT_EQ(Dropped().size(), 1u);
    EXPECT_EQ(Dropped()[0].count, 1u);
    EXPECT_EQ(Dropped()[0].name, c.underDrive ? "C:\\Pics\\My Pic.pcx" : file.string());
}

INSTANTIATE_TEST_SUITE_P(Targets, FileDrop,
                         ::testing::Values(DropCase{"on drive C:", true, true, true},
                                           DropCase{"outside drive C:", true, true, false},
                                           DropCase{"not taken", false, true, true},
                                           DropCase{"window disabled", true, false, true}),
                         [](const auto& info) {
                             std::string name = info.param.what;
                             for (char& ch : name) {
                                 // Test names may hold only letters, digits and underscores, so
                                 // "on drive C:" becomes "on_drive_C_". The cast matters because
                                 // isalnum is undefined for negative char values.
                                 ch = std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                             }
                             return name;
                         });

TEST(ModalBox, ShowsTheArrowOverTheProgramsHourglass) {
    // The test program shows its message box with the hourglass set, as a busy program does.
    const int px = 300, py = 300;
    const host::ScriptStep altV = Press(Key::Char, 'v', host::ModAlt);
    const host::ScriptStep altF = Press(Key::Char, 'f', host::ModAlt);
    std::vector<Step> steps;
    // The first three steps move the mouse, open the View menu and choose Message. The empty step
    // gives the open box one more wait before Enter answers it, and Alt+F with x then ends the
    // program.
    for (const host::ScriptStep& s :
         {host::ScriptStep{Mouse(InputEvent::Type::MouseMove, px, py)}, altV, Press(Key::Char, 'm'),
          host::ScriptStep{}, Press(Key::Enter), altF, Press(Key::Char, 'x')}) {
        steps.push_back({0, s});
    }
    std::vector<testwin::Seen> seen;
    int frames = 0;
    int hourglass = 0, arrow = 0;
    testapp::UseHeadlessDesktop(640, 480);
    auto presenter = std::make_unique<testwin::SteppedPresenter>(steps, true, &seen, &frames);
    int wait = 0;
    presenter->onWait = [&] {
        const DesktopPixels d = CaptureDesktop();
        // Wait 3: the box waits for its answer.
        if (wait++ == 3) {
            arrow += PointerAt(d, IDC_ARROW, px, py);
        }
        // Counted at every wait, not just wait 3, so a single picture with the hourglass at this
        // point fails the test.
        hourglass += PointerAt(d, IDC_WAIT, px, py);
    };
    testapp::Record r = testapp::RunAppWith(std::move(presenter), true);
    EXPECT_EQ(r.messageResult, IDOK);
    // Sampled once, at wait 3, so 1 means the arrow was there while the box was open.
    EXPECT_EQ(arrow, 1);
    EXPECT_EQ(hourglass, 0);
}

}  // namespace
