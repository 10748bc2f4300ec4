// The main window and the picture window in the test process, driven by a key script: what the
// program holds after each command (menu states, the picture window's place and scroll ranges,
// the words of a failure, the live GDI objects) rather than what the screen shows.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/host/input.h"
#include "platform/host/presenter.h"
#include "platform/win/bwcc.h"
#include "platform/win/dos_names.h"
#include "platform/win/owl.h"
#include "platform/win/windows.h"
#include "programs/viewer/pcx_dib.h"
#include "programs/viewer/resources.h"
#include "programs/viewer/viewer_window.h"
#include "tests/viewer/pcx_fixture.h"

namespace {

using namespace lookit_test;
namespace fs = std::filesystem;

struct Observation {
    bool picture = false;
    bool grayed[3] = {};  // Zoom In, Zoom Out, Actual Size
    int liveGdi = 0;
    win::RECT pictureRect{};  // outer rectangle in the main window's client coordinates
    win::RECT pictureClient{};
    win::LONG rangeX = 0, rangeY = 0;
    std::string error;            // the error box's text after this command, if one was shown
    std::string dialogDirectory;  // where File Open would start (after a drop or the start)
};

std::vector<std::string>& ErrorsShown() {
    static std::vector<std::string> errors;
    return errors;
}

int RecordError(win::HWND, win::LPCSTR text, win::LPCSTR caption, win::UINT type) {
    EXPECT_STREQ(caption, "Error");
    EXPECT_EQ(type, win::MB_OK | win::MB_ICONEXCLAMATION);
    ErrorsShown().push_back(text);
    return win::IDOK;
}

class ProbeWindow;
using Hook = std::function<void(ProbeWindow&)>;

// The main window with a listener on Open: the state before the first command and after
// every one, and room for a test to act on the window right after a command.
class ProbeWindow : public lookit::TViewerWindow {
public:
    ProbeWindow(std::vector<Observation>* seen, std::vector<Hook>* hooks)
        : TViewerWindow(nullptr, lookit::kProgramName), Seen(seen), Hooks(hooks) {
        RespondToCommand(lookit::CM_OPEN, &ProbeWindow::ProbeOpen);
        RespondTo(win::WM_DROPFILES, &ProbeWindow::ProbeDrop);
        RespondTo(win::WM_USER, &ProbeWindow::ProbeStartup);
    }
    // A drop and the start are looked at as an Open is.
    void ProbeDrop(win::TMessage& msg) {
        ErrorsShown().clear();
        WmDropFiles(msg);
        Record();
    }
    void ProbeStartup(win::TMessage& msg) {
        ErrorsShown().clear();
        WmStartup(msg);
        if (!StartFile.empty()) {
            Record();
        }
    }
    void Record() {
        Observation o = Observe();
        if (!ErrorsShown().empty()) {
            o.error = ErrorsShown().back();
        }
        o.dialogDirectory = win::CurrentDosDirectory();
        Seen->push_back(o);
    }
    void SetupWindow() override {
        TViewerWindow::SetupWindow();
        Seen->push_back(Observe());
    }
    void ProbeOpen(win::TMessage& msg) {
        ErrorsShown().clear();
        CmOpen(msg);
        Observation o = Observe();
        if (!ErrorsShown().empty()) {
            o.error = ErrorsShown().back();
        }
        Seen->push_back(o);
        const size_t command = Seen->size() - 2;
        if (command < Hooks->size() && (*Hooks)[command]) {
            (*Hooks)[command](*this);
        }
    }
    Observation Observe() {
        Observation o;
        o.picture = Picture != nullptr;
        win::HMENU menu = HWindow ? win::GetMenu(HWindow) : Attr.Menu;
        const win::UINT ids[] = {lookit::CM_ZOOMIN, lookit::CM_ZOOMOUT, lookit::CM_ACTUALSIZE};
        for (int i = 0; i < 3; ++i) {
            o.grayed[i] =
                (win::GetMenuState(menu, ids[i], win::MF_BYCOMMAND) & win::MF_GRAYED) != 0;
        }
        o.liveGdi = win::LiveGdiObjects();
        if (Picture && Picture->HWindow) {
            o.pictureRect = PictureRect();
            win::GetClientRect(Picture->HWindow, &o.pictureClient);
            o.rangeX = Picture->Scroller->XRange;
            o.rangeY = Picture->Scroller->YRange;
        }
        return o;
    }
    win::RECT PictureRect() {
        win::RECT r{};
        win::GetWindowRect(Picture->HWindow, &r);
        win::POINT tl{r.left, r.top}, br{r.right, r.bottom};
        win::ScreenToClient(HWindow, &tl);
        win::ScreenToClient(HWindow, &br);
        return win::RECT{tl.x, tl.y, br.x, br.y};
    }

    std::vector<Observation>* Seen;
    std::vector<Hook>* Hooks;
};

class ProbeApp : public lookit::TViewerApp {
public:
    ProbeApp(std::vector<Observation>* seen, std::vector<Hook>* hooks,
             const std::string& startFile = "")
        : TViewerApp(lookit::kProgramName, win::ProgramInstance(), 0, "", win::SW_SHOWNORMAL),
          Seen(seen),
          Hooks(hooks) {
        StartFile = startFile;
    }
    void InitMainWindow() override {
        auto* window = new ProbeWindow(Seen, Hooks);
        window->StartFile = StartFile;
        MainWindow = window;
    }
    std::vector<Observation>* Seen;
    std::vector<Hook>* Hooks;
};

class ViewerWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("lw" + std::to_string(getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        lookit::ErrorBox = RecordError;
    }
    void TearDown() override {
        lookit::ErrorBox = win::BWCCMessageBox;
        win::ResetDesktop();
        fs::remove_all(dir);
    }
    fs::path Picture(const std::string& name, int w, int h) {
        std::vector<std::vector<uint8_t>> rows(h, std::vector<uint8_t>(w));
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                rows[y][x] = static_cast<uint8_t>(x + 3 * y);
            }
        }
        fs::path p = dir / name;
        WriteFile(p, Picture256(rows, TestPalette()).File());
        return p;
    }
    // Runs the viewer over the keys (the About box is closed first, Exit comes last) and gives
    // what was seen at set-up and after every Open.
    // A key "drop:PATH" drops the file at PATH on the window. With a start file the About box
    // does not come, and the start is seen first after set-up.
    std::vector<Observation> Run(const std::vector<std::string>& keys, std::vector<Hook> hooks = {},
                                 const std::string& startFile = "") {
        std::vector<std::string> all;
        if (startFile.empty()) {
            all.push_back("enter");
        }
        all.insert(all.end(), keys.begin(), keys.end());
        all.insert(all.end(), {"alt+f", "x"});
        std::vector<host::ScriptStep> steps;
        for (const std::string& k : all) {
            if (k.rfind("drop:", 0) == 0) {
                host::InputEvent drop;
                drop.type = host::InputEvent::Type::FileDropped;
                drop.path = k.substr(5);
                steps.push_back({drop});
                continue;
            }
            std::string error;
            auto parsed = host::ParseKeyScript(k, &error);
            EXPECT_TRUE(parsed) << error;
            if (parsed) {
                steps.insert(steps.end(), parsed->begin(), parsed->end());
            }
        }
        win::ResetDesktop();
        win::UsePresenter(host::CreateHeadlessPresenter(steps, true, ""), true);
        win::InstallResources(lookit::Resources());
        win::BWCCStartup();
        gdiBeforeRun = win::LiveGdiObjects();
        std::vector<Observation> seen;
        std::error_code ec;
        const fs::path before = fs::current_path(ec);
        fs::current_path(dir);
        {
            ProbeApp app(&seen, &hooks, startFile.empty() ? "" : lookit::StartPicture(startFile));
            app.Run();
        }
        fs::current_path(before, ec);
        gdiAfterRun = win::LiveGdiObjects();
        return seen;
    }
    // The viewer runs in dir, its drive C:, where the name alone finds a file.
    static std::vector<std::string> Open(const fs::path& p) {
        return {"alt+f", "o", std::string("\"").append(p.filename().string()).append("\""),
                "enter"};
    }
    static std::vector<std::string> Join(std::initializer_list<std::vector<std::string>> parts) {
        std::vector<std::string> out;
        for (const auto& p : parts) {
            out.insert(out.end(), p.begin(), p.end());
        }
        return out;
    }

    fs::path dir;
    int gdiBeforeRun = 0, gdiAfterRun = 0;
};

TEST_F(ViewerWindowTest, ZoomCommandsFollowThePicture) {
    fs::path good = Picture("good.pcx", 30, 20);
    fs::path bad = dir / "bad.pcx";
    WriteFile(bad, std::vector<uint8_t>(40, 10));
    auto seen = Run(Join({Open(good), {"alt+f", "o", "esc"}, Open(bad)}));
    ASSERT_EQ(seen.size(), 4u);
    const bool grayed[3] = {true, true, true};
    struct Expect {
        const char* when;
        bool picture, grayed;
        const char* error;
    };
    const Expect expect[] = {{"at start", false, true, ""},
                             {"after a successful open", true, false, ""},
                             {"after a cancelled dialog", true, false, ""},
                             {"after a failed open", false, true, lookit::kFileReadError}};
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(expect[i].when);
        EXPECT_EQ(seen[i].picture, expect[i].picture);
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(seen[i].grayed[k], expect[i].grayed && grayed[k]);
        }
        EXPECT_EQ(seen[i].error, expect[i].error);
    }
}

TEST_F(ViewerWindowTest, OpeningAndFailingAnyNumberOfTimesLeavesNoGdiObject) {
    fs::path good = Picture("good.pcx", 30, 20);
    fs::path notPcx = dir / "notpcx.pcx";
    WriteFile(notPcx, Picture256({{1, 2}}, TestPalette()).Manufacturer(5).File());
    const PcxBuilder huge =
        Picture256({{1, 2}}, TestPalette()).XMax(7999).YMax(7999).BytesPerLine(8000);
    fs::path tooLarge = dir / "huge.pcx";
    WriteFile(tooLarge, huge.File());
    // Fits its pixel block but not the bitmap: the loader hands over a palette all the same.
    const PcxBuilder wide =
        Picture256({{1, 2}}, TestPalette()).XMax(2399).YMax(2399).BytesPerLine(2400);
    fs::path noBitmap = dir / "wide.pcx";
    WriteFile(noBitmap, wide.File());

    std::vector<std::string> keys;
    for (int round = 0; round < 3; ++round) {
        keys = Join({keys,
                     Open(good),
                     Open(good),
                     Open(notPcx),
                     Open(good),
                     Open(tooLarge),
                     Open(good),
                     Open(noBitmap),
                     Open(dir / "missing.pcx"),
                     {"enter", "esc"}});
    }
    auto seen = Run(keys);
    ASSERT_EQ(seen.size(), 1u + 3 * 8);
    const int base = seen[0].liveGdi;
    // A missing name is answered by the file dialog's own box, and the cancelled dialog leaves
    // things as they were.
    struct Expected {
        const char* error;
        bool picture;
    };
    const Expected expected[8] = {{"", true},
                                  {"", true},
                                  {lookit::kNotPcx, false},
                                  {"", true},
                                  {lookit::kDibCreationError, false},
                                  {"", true},
                                  {lookit::kDibCreationError, false},
                                  {"", false}};
    for (size_t i = 1; i < seen.size(); ++i) {
        const size_t step = (i - 1) % 8;
        SCOPED_TRACE(testing::Message() << "command " << i);
        EXPECT_EQ(seen[i].error, expected[step].error);
        EXPECT_EQ(seen[i].picture, expected[step].picture);
        // A shown picture holds its bitmap and its palette; a failed one holds nothing.
        EXPECT_EQ(seen[i].liveGdi, base + (seen[i].picture ? 2 : 0));
    }
    EXPECT_EQ(gdiAfterRun, gdiBeforeRun) << "the program left GDI objects behind";
}

TEST_F(ViewerWindowTest, PictureWindowFitsTheClientAreaAndEveryPixelCanBeReached) {
    fs::path small = Picture("small.pcx", 300, 200);
    fs::path large = Picture("large.pcx", 1000, 800);
    win::RECT client{};
    win::RECT minimisedRect{}, restoredRect{}, shrunkRect{};
    win::RECT shrunkClient{};
    int shrunkRangeX = -1, shrunkRangeY = -1;
    std::vector<Hook> hooks(2);
    hooks[1] = [&](ProbeWindow& w) {
        win::GetClientRect(w.HWindow, &client);
        // A minimised main window leaves the picture window where it was.
        win::RECT before = w.PictureRect();
        win::ShowWindow(w.HWindow, win::SW_MINIMIZE);
        minimisedRect = w.PictureRect();
        win::ShowWindow(w.HWindow, win::SW_RESTORE);
        restoredRect = w.PictureRect();
        EXPECT_EQ(before.left, minimisedRect.left);
        EXPECT_EQ(before.right, minimisedRect.right);
        EXPECT_EQ(before.bottom, minimisedRect.bottom);
        // A client area of 400 x 300: the window sits at (10, 10), at most 380 x 280.
        win::RECT outer{}, inner{};
        win::GetWindowRect(w.HWindow, &outer);
        win::GetClientRect(w.HWindow, &inner);
        win::MoveWindow(w.HWindow, outer.left, outer.top,
                        400 + (outer.right - outer.left) - inner.right,
                        300 + (outer.bottom - outer.top) - inner.bottom, win::TRUE);
        shrunkRect = w.PictureRect();
        win::GetClientRect(w.Picture->HWindow, &shrunkClient);
        shrunkRangeX = w.Picture->Scroller->XRange;
        shrunkRangeY = w.Picture->Scroller->YRange;
    };
    auto seen = Run(Join({Open(small), Open(large)}), hooks);
    ASSERT_EQ(seen.size(), 3u);

    // The small picture: a window just round it, no ranges, the whole picture in view.
    const Observation& s = seen[1];
    EXPECT_EQ(s.pictureRect.left, 10);
    EXPECT_EQ(s.pictureRect.top, 10);
    EXPECT_EQ(s.pictureClient.right, 300);
    EXPECT_EQ(s.pictureClient.bottom, 200);
    EXPECT_EQ(s.rangeX, 0);
    EXPECT_EQ(s.rangeY, 0);

    // The large picture: the whole area, and ranges that reach its last column and row.
    const Observation& l = seen[2];
    EXPECT_EQ(l.pictureRect.left, 10);
    EXPECT_EQ(l.pictureRect.top, 10);
    EXPECT_EQ(l.pictureRect.right, client.right - 10);
    EXPECT_EQ(l.pictureRect.bottom, client.bottom - 10);
    EXPECT_EQ(l.rangeX + l.pictureClient.right, 1000);
    EXPECT_EQ(l.rangeY + l.pictureClient.bottom, 800);

    EXPECT_EQ(restoredRect.right, l.pictureRect.right);
    EXPECT_EQ(restoredRect.bottom, l.pictureRect.bottom);
    EXPECT_EQ(shrunkRect.left, 10);
    EXPECT_EQ(shrunkRect.top, 10);
    EXPECT_EQ(shrunkRect.right - shrunkRect.left, 380);
    EXPECT_EQ(shrunkRect.bottom - shrunkRect.top, 280);
    EXPECT_EQ(shrunkRangeX + shrunkClient.right, 1000);
    EXPECT_EQ(shrunkRangeY + shrunkClient.bottom, 800);
}

TEST_F(ViewerWindowTest, PictureThatJustFitsIsShownWhole) {
    // The first run measures the area; the second opens a picture of exactly that size.
    fs::path probe = Picture("probe.pcx", 2000, 2000);
    win::RECT client{};
    std::vector<Hook> hooks(1);
    hooks[0] = [&](ProbeWindow& w) { win::GetClientRect(w.HWindow, &client); };
    Run(Open(probe), hooks);
    const int areaW = client.right - 20, areaH = client.bottom - 20;
    fs::path exact = Picture("exact.pcx", areaW - 2, areaH - 2);  // the border takes 2
    auto seen = Run(Open(exact));
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].rangeX, 0);
    EXPECT_EQ(seen[1].rangeY, 0);
    EXPECT_EQ(seen[1].pictureClient.right, areaW - 2);
    EXPECT_EQ(seen[1].pictureClient.bottom, areaH - 2);
    EXPECT_EQ(seen[1].pictureRect.right - seen[1].pictureRect.left, areaW);
}

TEST_F(ViewerWindowTest, DroppedFileOpensAsIfChosenAndDriveCStaysWhereItIs) {
    fs::create_directories(dir / "sub");
    const fs::path inSub = Picture("sub/pic.pcx", 30, 20);
    const fs::path outside =
        fs::temp_directory_path() / ("lw_out" + std::to_string(getpid()) + ".pcx");
    fs::copy_file(inSub, outside, fs::copy_options::overwrite_existing);
    const fs::path notPcx = dir / "bad.pcx";
    WriteFile(notPcx, std::vector<uint8_t>(200, 9));
    const fs::path missing = fs::temp_directory_path() / "lw_missing_file.pcx";
    auto seen = Run({"drop:" + inSub.string(), "drop:" + outside.string(),
                     "drop:" + notPcx.string(), "drop:" + missing.string()});
    fs::remove(outside);
    struct Expect {
        const char* what;
        bool picture;
        std::string error;
        const char* dialogDirectory;
    };
    const Expect expect[] = {
        {"a picture on drive C:", true, "", "C:\\sub"},
        // Opened by its host path; File Open stays where the last picture on drive C: left it.
        {"a picture elsewhere", true, "", "C:\\sub"},
        {"not a picture", false, lookit::kNotPcx, "C:\\"},
        {"a file that is not there", false,
         std::string(lookit::kUnableToOpen) + "\n" + missing.string(), "C:\\"}};
    ASSERT_EQ(seen.size(), 1u + std::size(expect));
    for (size_t i = 0; i < std::size(expect); ++i) {
        SCOPED_TRACE(expect[i].what);
        EXPECT_EQ(seen[i + 1].picture, expect[i].picture);
        EXPECT_EQ(seen[i + 1].error, expect[i].error);
        EXPECT_EQ(seen[i + 1].dialogDirectory, expect[i].dialogDirectory);
    }
}

TEST_F(ViewerWindowTest, StartFileOpensInsteadOfTheAboutBoxWithDriveCInItsFolder) {
    fs::create_directories(dir / "deep");
    const fs::path first = Picture("deep/first.pcx", 30, 20);
    Picture("deep/other.pcx", 40, 30);
    // File Open then lists the picture's folder: the other picture is found by its name alone.
    auto seen = Run(Open(dir / "deep" / "other.pcx"), {}, first.string());
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_TRUE(seen[1].picture);
    EXPECT_EQ(seen[1].error, "");
    EXPECT_TRUE(seen[2].picture);
    EXPECT_EQ(seen[2].error, "");
    EXPECT_EQ(seen[2].rangeX, 0);
}

TEST_F(ViewerWindowTest, StartFileThatIsNotThereIsNamedInTheErrorBox) {
    // Its folder is not there either: drive C: stays at the start directory, where the name
    // still lies.
    auto seen = Run({}, {}, (dir / "gone" / "nothing.pcx").string());
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_FALSE(seen[1].picture);
    EXPECT_EQ(seen[1].error, std::string(lookit::kUnableToOpen) + "\nC:\\gone\\nothing.pcx");
}

}  // namespace
