// The test application driven through key scripts, as a person at the keyboard would.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "platform/host/presenter.h"
#include "platform/win/dos_names.h"
#include "platform/win/gdi/font.h"
#include "platform/win/owl.h"
#include "platform/win/windows.h"
#include "tests/win/stepped_presenter.h"
#include "tests/win/test_app.h"

namespace {

using testapp::RunApp;

std::string ShotsDir(const std::string& name) {
    auto dir = std::filesystem::temp_directory_path() /
               ("pcxkit_win_" + name + "_" + std::to_string(getpid()));
    std::filesystem::remove_all(dir);
    return dir.string();
}

host::Frame Shot(const std::string& dir, int n) {
    char name[16];
    std::snprintf(name, sizeof name, "%03d.png", n);
    host::Frame f;
    std::string error;
    EXPECT_TRUE(host::ReadPng((std::filesystem::path(dir) / name).string(), f, &error)) << error;
    return f;
}

win::COLORREF At(const host::Frame& f, int x, int y) {
    const uint8_t* p = f.Row(y) + 3 * x;
    return win::RGB(p[0], p[1], p[2]);
}

TEST(App, ExitFromTheKeyboardMenuEndsTheProgram) {
    testapp::Record r = RunApp("alt+f x");
    EXPECT_TRUE(r.mainDestroyed);
    EXPECT_TRUE(r.commands.empty());
}

TEST(App, GrayedItemIsNotChosenByLetterOrEnter) {
    // g is the grayed item's letter; down from the first item and enter lands on it too.
    testapp::Record r = RunApp("alt+f g esc alt+f down enter esc alt+f x");
    EXPECT_TRUE(r.mainDestroyed);
    EXPECT_EQ(std::count(r.commands.begin(), r.commands.end(), testapp::kCmGrayed), 0);
}

TEST(App, PopupOpenedFromTheKeyboardStartsOnItsFirstItem) {
    // Alt+F highlights Dialog..., so enter chooses it; right from File opens View on Picture;
    // up from View's first item wraps round to Message, whose box enter then closes.
    testapp::Record r = RunApp("alt+f enter esc alt+f right enter alt+v up enter enter alt+f x");
    EXPECT_TRUE(r.mainDestroyed);
    std::vector<win::UINT> expected = {testapp::kCmDialog, testapp::kCmPicture,
                                       testapp::kCmMessage};
    EXPECT_EQ(r.commands, expected);
    EXPECT_EQ(r.messageResult, win::IDOK);
}

TEST(App, F10HighlightsTheMenuBarAndEnterOrAnArrowDropsThePopup) {
    // F10 then Esc chooses nothing; F10 Enter drops File on its first item; F10 Right Down
    // drops View on Picture; F10 and a letter open that popup.
    testapp::Record r = RunApp("f10 esc f10 enter enter esc f10 right down enter f10 v s alt+f x");
    EXPECT_TRUE(r.mainDestroyed);
    std::vector<win::UINT> expected = {testapp::kCmDialog, testapp::kCmPicture,
                                       testapp::kCmStretch};
    EXPECT_EQ(r.commands, expected);
}

TEST(App, AltPressedAndReleasedAloneHighlightsTheMenuBar) {
    using host::InputEvent;
    using host::Key;
    using testwin::KeyEvent;
    using testwin::Press;
    const host::ScriptStep altAlone = {
        KeyEvent(InputEvent::Type::KeyDown, Key::Alt, 0, host::ModAlt),
        KeyEvent(InputEvent::Type::KeyUp, Key::Alt)};
    // Alt with F between opens File by its letter; its release then changes nothing.
    const host::ScriptStep altF = {
        KeyEvent(InputEvent::Type::KeyDown, Key::Alt, 0, host::ModAlt),
        KeyEvent(InputEvent::Type::KeyDown, Key::Char, 'f', host::ModAlt),
        KeyEvent(InputEvent::Type::KeyUp, Key::Char, 'f', host::ModAlt),
        KeyEvent(InputEvent::Type::KeyUp, Key::Alt)};
    std::vector<testwin::Step> steps;
    for (const host::ScriptStep& s :
         {altAlone, Press(Key::Enter), Press(Key::Enter), Press(Key::Esc),  // File, Dialog
          altAlone, altAlone, Press(Key::Enter),         // a second Alt leaves the menu
          altAlone, Press(Key::Esc), Press(Key::Enter),  // and so does Esc
          altF, Press(Key::Down), Press(Key::Down), Press(Key::Enter),  // Open...
          Press(Key::Esc), altF, Press(Key::Char, 'x')}) {
        steps.push_back({0, s});
    }
    std::vector<testwin::Seen> seen;
    int frames = 0;
    host::Settings settings = host::GetSettings();
    settings.screenWidth = 640;
    settings.screenHeight = 480;
    host::OverrideSettings(settings);
    testapp::Record r = testapp::RunAppWith(
        std::make_unique<testwin::SteppedPresenter>(steps, true, &seen, &frames), true);
    EXPECT_TRUE(r.mainDestroyed);
    EXPECT_EQ(r.commands, (std::vector<win::UINT>{testapp::kCmDialog, testapp::kCmOpen}));
}

TEST(App, SystemMenuMovesAndSizesFromTheKeyboard) {
    // Size: the first Right picks the right edge, the next two move it 8 pixels each, the first
    // Down picks the bottom edge and Up then moves it back. Move: two Lefts and one Up. A size
    // abandoned with Esc leaves the window as it was.
    testapp::Record r = RunApp(
        "alt+space s right right right down up enter alt+space m left left up enter "
        "alt+space s left left left esc alt+f x");
    ASSERT_TRUE(r.mainDestroyed);
    EXPECT_EQ(r.mainRect.left, testapp::kMainX - 16);
    EXPECT_EQ(r.mainRect.top, testapp::kMainY - 8);
    EXPECT_EQ(r.mainRect.right - r.mainRect.left, testapp::kMainW + 16);
    EXPECT_EQ(r.mainRect.bottom - r.mainRect.top, testapp::kMainH - 8);
}

TEST(App, EscClosesThePopupAndASecondEscLeavesTheMenu) {
    // After one Esc the File item is still highlighted and Enter drops it again; after two the
    // keys go to the window, and Enter there chooses nothing.
    testapp::Record r = RunApp("alt+f esc esc enter alt+f esc enter enter esc alt+f x");
    EXPECT_TRUE(r.mainDestroyed);
    EXPECT_EQ(r.commands, std::vector<win::UINT>{testapp::kCmDialog});
    EXPECT_EQ(r.dialogResults, std::vector<int>{win::IDCANCEL});
}

TEST(App, DialogClosesWithEnterAndWithEsc) {
    testapp::Record r = RunApp("alt+f d enter alt+f d esc alt+f d tab enter alt+f x");
    ASSERT_EQ(r.dialogResults.size(), 3u);
    EXPECT_EQ(r.dialogResults[0], win::IDOK);
    EXPECT_EQ(r.dialogResults[1], win::IDCANCEL);
    EXPECT_EQ(r.dialogResults[2], win::IDCANCEL);  // tab moved to Cancel
}

TEST(App, DialogSystemMenuOpensWithAltSpaceAndClosesTheDialog) {
    testapp::Record r = RunApp("alt+f d alt+space c alt+f x");
    EXPECT_TRUE(r.mainDestroyed);
    EXPECT_EQ(r.dialogResults, std::vector<int>{win::IDCANCEL});
}

TEST(App, MenuOpenedFromTheKeyboardIsDrawn) {
    std::string dir = ShotsDir("menu");
    RunApp("alt+f esc alt+f x", dir);
    host::Frame closed = Shot(dir, 1), open = Shot(dir, 2);
    // The popup hangs below the File item, under the menu bar (frame 4, caption 20, bar 19).
    const int left = testapp::kMainX + 4, top = testapp::kMainY + 4 + 20 + 19;
    int changed = 0;
    for (int y = top; y < top + 80; ++y) {
        for (int x = left; x < left + 80; ++x) {
            changed += At(closed, x, y) != At(open, x, y);
        }
    }
    EXPECT_GT(changed, 300);
    // The second item (17 pixels a row, after the popup's 2-pixel edge) is the grayed one: its
    // text is gray, never black. The first item, opened from the keyboard, is highlighted:
    // white text on the navy bar; the third is plain black text.
    auto count = [&](int row, win::COLORREF c) {
        int n = 0;
        for (int y = top + 2 + 17 * row; y < top + 2 + 17 * (row + 1); ++y) {
            for (int x = left + 16; x < left + 70; ++x) {
                n += At(open, x, y) == c;
            }
        }
        return n;
    };
    EXPECT_GT(count(0, win::RGB(0, 0, 128)), 300);
    EXPECT_GT(count(0, win::RGB(255, 255, 255)), 10);
    EXPECT_EQ(count(1, win::RGB(0, 0, 0)), 0);
    EXPECT_GT(count(1, win::RGB(128, 128, 128)), 10);
    EXPECT_GT(count(2, win::RGB(0, 0, 0)), 10);
}

TEST(App, DialogLooksChiselledAndBitmapButtonShowsItsFace) {
    std::string dir = ShotsDir("dialog");
    testapp::Record r = RunApp("alt+f d esc alt+f x", dir);
    ASSERT_EQ(r.dialogResults.size(), 1u);
    host::Frame f = Shot(dir, 3);  // 1: start, 2: popup open, 3: the dialog
    // The face of button 10 is bitmap 1010: blue and yellow squares of 4 pixels, shown at its
    // own size inside the button. Its colours appear on the screen.
    int blue = 0, yellow = 0;
    for (int y = 0; y < f.height; ++y) {
        for (int x = 0; x < f.width; ++x) {
            blue += At(f, x, y) == win::RGB(255, 0, 0);  // RGBQUAD {0,0,255} is red 255
            yellow += At(f, x, y) == win::RGB(0, 255, 255);
        }
    }
    EXPECT_EQ(blue + yellow, 32 * 16);
}

}  // namespace

namespace {

// What the program reads through KERNEL at a DOS path, started in dir; "" when it cannot open it.
std::string ContentsIn(const std::filesystem::path& dir, const std::string& dosPath) {
    std::error_code ec;
    const std::filesystem::path before = std::filesystem::current_path(ec);
    std::filesystem::current_path(dir);
    std::string got;
    win::HFILE f = win::_lopen(dosPath.c_str(), win::OF_READ);
    if (f != win::HFILE_ERROR) {
        char buf[64] = {};
        win::LONG n = win::_lread(f, buf, sizeof buf - 1);
        got.assign(buf, n > 0 ? static_cast<size_t>(n) : 0);
        win::_lclose(f);
    }
    std::filesystem::current_path(before, ec);
    return got;
}

// A directory with pictures in a subdirectory whose names are in capitals, as DOS left them.
class DosTree : public ::testing::Test {
protected:
    void SetUp() override {
        root = std::filesystem::temp_directory_path() /
               ("pcxkit_win_files_" + std::to_string(getpid()));
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root / "Sub");
        std::ofstream(root / "top.pcx") << "x";
        std::ofstream(root / "Sub" / "PIC.PCX") << "x";
        std::ofstream(root / "Sub" / "notes.txt") << "x";
        // Names DOS could not have written: never listed.
        std::ofstream(root / "A long name.pcx") << "x";
        std::ofstream(root / "toolongname.pcx") << "x";
        std::ofstream(root / "top.pcxx") << "x";
        std::filesystem::create_directories(root / "Long folder");
    }
    void TearDown() override { std::filesystem::remove_all(root); }
    std::filesystem::path root;
};

class FileDialogTest : public DosTree, public ::testing::WithParamInterface<const char*> {};

TEST_P(FileDialogTest, ChoosesAFileInASubdirectory) {
    testapp::Record r =
        RunApp(std::string("alt+f o ") + GetParam() + " alt+f x", "", root.string());
    EXPECT_EQ(r.fileResult, win::IDOK);
    // The DOS path on drive C:, the start directory, with the entries' real names.
    EXPECT_EQ(r.filePath, "C:\\Sub\\PIC.PCX");
    EXPECT_EQ(ContentsIn(root, r.filePath), "x");
}

INSTANTIATE_TEST_SUITE_P(
    TypedOrChosen, FileDialogTest,
    ::testing::Values(
        // The directory typed, then the name typed without its extension.
        "\"sub\" enter \"pic\" enter",
        // The directory chosen in its list ([sub], then the drive), the file chosen in its.
        "tab tab down enter tab down enter",
        // The whole relative path typed, with the extension in capitals.
        "\"sub/PIC.PCX\" enter",
        // A letter left out, put in with the caret moved back; a stray first letter deleted.
        "\"xsub/pc.pcx\" left left left left left i home delete end enter",
        // Backspace in the middle of the name, then the rest typed at the end.
        "\"sub/pixc\" left backspace right \".pcx\" enter",
        // A wrong name selected back to its start with Shift+Home and typed over.
        "\"junk\" shift+home \"sub/PIC.PCX\" enter",
        // A stray tail selected with Shift+End from inside the name and deleted.
        "\"sub/PIC.PCXjunk\" left left left left shift+end delete enter"));

TEST_F(FileDialogTest, CancelLeavesThePathAsItWas) {
    testapp::Record r = RunApp("alt+f o \"sub\" enter esc alt+f x", "", root.string());
    EXPECT_EQ(r.fileResult, win::IDCANCEL);
    EXPECT_EQ(r.filePath, "*.pcx");
}

TEST_F(FileDialogTest, PathTooLongForTheCallersBufferIsRefused) {
    // A name that makes the full path longer than 79 characters: the box says so, the dialog
    // stays, and the caller's 80-byte buffer is never overrun.
    std::string name(80, 'n');
    testapp::Record r =
        RunApp("alt+f o \"" + name + "\" enter enter esc alt+f x", "", root.string());
    EXPECT_EQ(r.fileResult, win::IDCANCEL);
    EXPECT_EQ(r.filePath, "*.pcx");
}

TEST_F(FileDialogTest, ListsDosNamesAndEndsTheDirectoriesWithTheDrive) {
    // OK on the pattern at the root, in Sub, and after the drive entry was chosen there.
    testapp::Record r =
        RunApp("alt+f o enter \"sub\" enter enter tab tab down down enter \"top\" enter alt+f x",
               "", root.string());
    ASSERT_EQ(r.dirLists.size(), 5u);
    using Names = std::vector<std::string>;
    EXPECT_EQ(r.dirLists[0], (Names{"[sub]", "[-c-]"}));
    EXPECT_EQ(r.fileLists[0], (Names{"top.pcx"}));
    EXPECT_EQ(r.dialogPaths[2], "C:\\Sub");
    EXPECT_EQ(r.dirLists[2], (Names{"[..]", "[-c-]"}));
    EXPECT_EQ(r.fileLists[2], (Names{"pic.pcx"}));
    EXPECT_EQ(r.dialogPaths[4], "C:\\");
    EXPECT_EQ(r.fileResult, win::IDOK);
    EXPECT_EQ(r.filePath, "C:\\top.pcx");
    EXPECT_TRUE(r.boxes.empty());
}

TEST_F(FileDialogTest, LongNameTypedStillFindsItsFile) {
    testapp::Record r = RunApp("alt+f o \"toolongname.pcx\" enter alt+f x", "", root.string());
    EXPECT_EQ(r.fileResult, win::IDOK);
    EXPECT_EQ(r.filePath, "C:\\toolongname.pcx");
}

struct NotFoundCase {
    const char* typed;
    const char* box;  // what the box over the dialog says
};

class FileDialogNotFoundTest : public DosTree,
                               public ::testing::WithParamInterface<NotFoundCase> {};

TEST_P(FileDialogNotFoundTest, BoxNamesWhatIsMissingAndTheDialogStaysWhereItWas) {
    // The box is answered, and a name typed next is still looked for at the root.
    testapp::Record r = RunApp(
        std::string("alt+f o \"") + GetParam().typed + "\" enter enter \"top\" enter alt+f x", "",
        root.string());
    EXPECT_EQ(r.boxes, std::vector<std::string>{GetParam().box});
    ASSERT_EQ(r.dialogPaths.size(), 2u);
    EXPECT_EQ(r.dialogPaths[1], "C:\\");
    EXPECT_EQ(r.fileResult, win::IDOK);
    EXPECT_EQ(r.filePath, "C:\\top.pcx");
}

INSTANTIATE_TEST_SUITE_P(
    MistypedNames, FileDialogNotFoundTest,
    ::testing::Values(NotFoundCase{"nosuchdir\\", "Path not found:\nc:\\nosuchdir"},
                      NotFoundCase{"nosuchdir\\pic.pcx", "Path not found:\nc:\\nosuchdir"},
                      NotFoundCase{"nosuchdir\\*.pcx", "Path not found:\nc:\\nosuchdir"},
                      NotFoundCase{"top.pcx\\x", "Path not found:\nc:\\top.pcx"},
                      NotFoundCase{"nosuch", "File not found:\nc:\\nosuch.pcx"},
                      NotFoundCase{"sub\\gone.pcx", "File not found:\nc:\\sub\\gone.pcx"},
                      NotFoundCase{"a:", "Drive a: is not there."},
                      NotFoundCase{"D:\\PICS\\*.PCX", "Drive d: is not there."}));

TEST_F(FileDialogTest, StartsInTheNearestDirectoryThatIsStillThere) {
    // The directory the last dialog ended in has gone since: the next one starts above it.
    std::filesystem::create_directories(root / "Gone" / "Deeper");
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(root);
    win::SetCurrentDosDirectory("C:\\Gone\\Deeper");
    std::filesystem::remove_all(root / "Gone");
    char path[win::MAXPATH] = "*.pcx";
    win::TFileDialog gone(nullptr, win::SD_FILEOPEN, path);
    win::SetCurrentDosDirectory("C:\\Sub\\Nothing");
    win::TFileDialog below(nullptr, win::SD_FILEOPEN, path);
    win::SetCurrentDosDirectory("C:\\");
    std::filesystem::current_path(before);
    EXPECT_EQ(gone.PathName, "C:\\");
    EXPECT_EQ(below.PathName, "C:\\Sub");
}

// A start directory deeper than the 79 characters allow a DOS path, holding names that differ
// only in case. Each file holds its own name, so what the program reads shows which one it got.
struct TwinCase {
    const char* keys;
    const char* path;  // what the dialog gives back
};

class TwinNamesTest : public ::testing::TestWithParam<TwinCase> {
protected:
    void SetUp() override {
        root = std::filesystem::temp_directory_path() /
               ("pcxkit_win_twins_" + std::to_string(getpid())) / std::string(40, 'd') /
               std::string(40, 'e');
        std::filesystem::remove_all(root.parent_path().parent_path());
        std::filesystem::create_directories(root / "Pics");
        std::filesystem::create_directories(root / "pics");
        for (const char* name : {"Photo.PCX", "photo.pcx", "Pics/ONE.PCX", "pics/two.pcx"}) {
            std::ofstream(root / name) << name;
        }
    }
    void TearDown() override { std::filesystem::remove_all(root.parent_path().parent_path()); }
    std::filesystem::path root;
};

TEST_P(TwinNamesTest, TheExactSpellingFindsItsOwnFile) {
    ASSERT_GT(root.string().size(), 79u);
    testapp::Record r =
        RunApp(std::string("alt+f o ") + GetParam().keys + " alt+f x", "", root.string());
    ASSERT_EQ(r.fileResult, win::IDOK);
    EXPECT_EQ(r.filePath, GetParam().path);
    std::string name = std::string(GetParam().path).substr(3);
    std::replace(name.begin(), name.end(), '\\', '/');
    EXPECT_EQ(ContentsIn(root, r.filePath), name);
}

INSTANTIATE_TEST_SUITE_P(
    DeepStartDirectory, TwinNamesTest,
    ::testing::Values(
        TwinCase{"\"Photo.PCX\" enter", "C:\\Photo.PCX"},
        TwinCase{"\"photo.pcx\" enter", "C:\\photo.pcx"},
        // No entry spelled so: the case-blind match lowest in byte order.
        TwinCase{"\"PHOTO\" enter", "C:\\Photo.PCX"},
        // Chosen in the list, where the twins show their real names.
        TwinCase{"tab down enter", "C:\\Photo.PCX"},
        TwinCase{"tab down down enter", "C:\\photo.pcx"},
        // Either folder entered, typed or chosen; a DOS path with drive and backslashes.
        TwinCase{"\"Pics\" enter \"one\" enter", "C:\\Pics\\ONE.PCX"},
        TwinCase{"\"pics\" enter \"two\" enter", "C:\\pics\\two.pcx"},
        TwinCase{"tab tab down down enter tab down enter", "C:\\pics\\two.pcx"},
        TwinCase{"\"c:\\\\Pics\\\\..\\\\pics\\\\two.pcx\" enter", "C:\\pics\\two.pcx"}));

// Places on the test program's main window, as its frame, caption and menu bar lay it out.
struct MainPlaces {
    int frame = win::GetSystemMetrics(win::SM_CXFRAME);
    int caption = win::GetSystemMetrics(win::SM_CYCAPTION);
    int CaptionY() const { return testapp::kMainY + frame + caption / 2; }
    int SysBoxX() const { return testapp::kMainX + frame + caption / 2; }
    int BarY() const {
        return testapp::kMainY + frame + caption + win::GetSystemMetrics(win::SM_CYMENU) / 2;
    }
    // A point on the bar's item: File is the first, View the second.
    int BarItemX(int item) const {
        const int file = win::detail::TextWidth("File") + 16;
        return testapp::kMainX + frame + (item == 0 ? file / 2 : file + 10);
    }
};

// Runs the test program over steps of mouse events and keys on its 640 x 480 desktop.
testapp::Record RunSteps(const std::vector<host::ScriptStep>& script) {
    std::vector<testwin::Step> steps;
    for (const host::ScriptStep& s : script) {
        steps.push_back({0, s});
    }
    steps.push_back({0, testwin::Press(host::Key::Char, 'f', host::ModAlt)});
    steps.push_back({0, testwin::Press(host::Key::Char, 'x')});
    testapp::UseHeadlessDesktop(640, 480);
    std::vector<testwin::Seen> seen;
    int frames = 0;
    return testapp::RunAppWith(
        std::make_unique<testwin::SteppedPresenter>(steps, true, &seen, &frames), true);
}

host::ScriptStep Click(int x, int y) {
    using T = host::InputEvent::Type;
    return {testwin::Mouse(T::MouseMove, x, y), testwin::Mouse(T::MouseDown, x, y, 1),
            testwin::Mouse(T::MouseUp, x, y, 1)};
}

TEST(Menus, DroppedMenuFollowsThePointerAlongTheBarAndItsTitleClickedAgainClosesIt) {
    using T = host::InputEvent::Type;
    using testwin::Mouse;
    const MainPlaces at;
    const int file = at.BarItemX(0), view = at.BarItemX(1), y = at.BarY();
    for (bool held : {false, true}) {
        SCOPED_TRACE(held ? "button held" : "button up");
        std::vector<host::ScriptStep> script;
        script.push_back({Mouse(T::MouseMove, file, y), Mouse(T::MouseDown, file, y, 1)});
        if (!held) {
            script.push_back({Mouse(T::MouseUp, file, y, 1)});
        }
        script.push_back({Mouse(T::MouseMove, view, y)});
        script.push_back({Mouse(T::MouseMove, file, y)});
        if (held) {
            script.push_back({Mouse(T::MouseUp, file, y, 1)});
        }
        script.push_back({Mouse(T::MouseDown, file, y, 1), Mouse(T::MouseUp, file, y, 1)});
        // Closed: the keys that follow reach the window's own menu from the start.
        testapp::Record r = RunSteps(script);
        EXPECT_EQ(r.popups, (std::vector<int>{0, 1, 0, 0}));
        EXPECT_TRUE(r.sysCommands.empty());
        EXPECT_TRUE(r.mainDestroyed);
    }
}

struct ArrowCase {
    const char* keys;
    std::vector<int> popups;
    std::vector<win::WPARAM> sysCommands;
};

class MenuArrows : public ::testing::TestWithParam<ArrowCase> {};

TEST_P(MenuArrows, TheControlMenuLiesBetweenTheLastTitleAndTheFirst) {
    testapp::Record r = RunApp(std::string(GetParam().keys) + " alt+f x");
    EXPECT_EQ(r.popups, GetParam().popups);
    EXPECT_EQ(r.sysCommands, GetParam().sysCommands);
}

INSTANTIATE_TEST_SUITE_P(LeftAndRight, MenuArrows,
                         ::testing::Values(ArrowCase{"alt+f left c", {0}, {win::SC_CLOSE}},
                                           ArrowCase{"alt+v right c", {1}, {win::SC_CLOSE}},
                                           ArrowCase{"alt+space right esc esc", {0, 0}, {}},
                                           ArrowCase{"alt+space left esc esc", {1, 0}, {}},
                                           ArrowCase{"alt+f right esc esc", {0, 1, 0}, {}}));

struct DoubleClickCase {
    const char* what;
    int gap;  // empty waits between the two clicks, a tenth of a second each
    bool twice;
};

class CaptionDoubleClick : public ::testing::TestWithParam<DoubleClickCase> {};

TEST_P(CaptionDoubleClick, MaximisesAndRestores) {
    const MainPlaces at;
    const int x = testapp::kMainX + 200;
    // Maximised, the caption lies along the top of the screen.
    const int maximisedY = at.caption / 2;
    std::vector<host::ScriptStep> script{Click(x, at.CaptionY())};
    script.insert(script.end(), static_cast<size_t>(GetParam().gap), host::ScriptStep{});
    script.push_back(Click(x, at.CaptionY()));
    script.push_back(Click(x, maximisedY));
    script.insert(script.end(), static_cast<size_t>(GetParam().gap), host::ScriptStep{});
    script.push_back(Click(x, maximisedY));
    testapp::Record r = RunSteps(script);
    if (GetParam().twice) {
        EXPECT_EQ(r.sysCommands, (std::vector<win::WPARAM>{win::SC_MAXIMIZE, win::SC_RESTORE}));
        EXPECT_EQ(r.mainRect.left, testapp::kMainX);
        EXPECT_EQ(r.mainRect.top, testapp::kMainY);
    } else {
        EXPECT_TRUE(r.sysCommands.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Timing, CaptionDoubleClick,
                         ::testing::Values(DoubleClickCase{"at once", 0, true},
                                           DoubleClickCase{"soon", 3, true},
                                           DoubleClickCase{"too slow", 6, false}),
                         [](const auto& info) { return std::to_string(info.param.gap); });

class SystemBoxDoubleClick : public ::testing::TestWithParam<DoubleClickCase> {};

TEST_P(SystemBoxDoubleClick, ClosesTheWindow) {
    const MainPlaces at;
    const int x = at.SysBoxX(), y = at.CaptionY();
    std::vector<host::ScriptStep> script{Click(x, y)};
    script.insert(script.end(), static_cast<size_t>(GetParam().gap), host::ScriptStep{});
    script.push_back(Click(x, y));
    testapp::Record r = RunSteps(script);
    EXPECT_EQ(r.sysCommands, GetParam().twice ? std::vector<win::WPARAM>{win::SC_CLOSE}
                                              : std::vector<win::WPARAM>{});
    // Too slow, the second click only closes the menu, and the Exit that follows ends the run.
    EXPECT_TRUE(r.mainDestroyed);
}

INSTANTIATE_TEST_SUITE_P(Timing, SystemBoxDoubleClick,
                         ::testing::Values(DoubleClickCase{"at once", 0, true},
                                           DoubleClickCase{"soon", 3, true},
                                           DoubleClickCase{"too slow", 6, false}),
                         [](const auto& info) { return std::to_string(info.param.gap); });

TEST(App, ScrollingChildIsPaintedAtItsScrollPosition) {
    std::string dir = ShotsDir("scroll");
    RunApp("alt+v p alt+v s alt+f x", dir);
    // Shot 3: the child made and scrolled to (30, 20); shot 5: stretched twice the size.
    host::Frame plain = Shot(dir, 3), stretched = Shot(dir, 5);
    // The child's client area starts inside its 1-pixel border.
    const int cx = testapp::kMainX + 4 + testapp::kChildX + 1;
    const int cy = testapp::kMainY + 4 + 20 + 19 + testapp::kChildY + 1;
    for (int y = 0; y < 100; y += 7) {
        for (int x = 0; x < 150; x += 11) {
            ASSERT_EQ(At(plain, cx + x, cy + y),
                      testapp::PicturePixel(x + testapp::kScrollX, y + testapp::kScrollY))
                << "at " << x << "," << y;
            ASSERT_EQ(
                At(stretched, cx + x, cy + y),
                testapp::PicturePixel((x + testapp::kScrollX) / 2, (y + testapp::kScrollY) / 2))
                << "stretched at " << x << "," << y;
        }
    }
}

TEST(App, MessageBoxAnswersOkToEnter) {
    testapp::Record r = RunApp("alt+v m enter alt+f x");
    EXPECT_EQ(r.messageResult, win::IDOK);
}

TEST(App, GdiObjectsAndGlobalBlocksAreBackWhereTheyStarted) {
    int gdi = win::LiveGdiObjects();
    int blocks = win::LiveGlobalBlocks();
    RunApp("alt+v p alt+v s alt+v p alt+f d enter alt+f x");
    EXPECT_EQ(win::LiveGdiObjects(), gdi);
    EXPECT_EQ(win::LiveGlobalBlocks(), blocks);
}

}  // namespace

namespace {

TEST(App, WithoutAScriptARunThatNothingEndsStopsByItself) {
    // Every wait is answered with Enter, which this main window ignores: the run must still end.
    host::Settings s = host::GetSettings();
    s.screenWidth = 640;
    s.screenHeight = 480;
    host::OverrideSettings(s);
    testapp::Record r = testapp::RunAppWith(host::CreateHeadlessPresenter({}, false, ""), false);
    EXPECT_TRUE(r.mainDestroyed);
}

TEST(App, WaitCursorShowsWhileItIsSet) {
    RunApp("alt+f x");  // a fresh desktop, nothing on it
    win::DesktopPixels before = win::CaptureDesktop();
    std::vector<uint8_t> plain(before.rgb, before.rgb + before.width * before.height * 3);
    win::HCURSOR previous = win::SetCursor(win::LoadCursor(0, win::IDC_WAIT));
    win::DesktopPixels waiting = win::CaptureDesktop();
    int changed = 0;
    for (size_t i = 0; i < plain.size(); ++i) {
        changed += plain[i] != waiting.rgb[i];
    }
    EXPECT_GT(changed, 50);  // the hourglass, drawn at the mouse position
    win::SetCursor(previous);
    win::DesktopPixels after = win::CaptureDesktop();
    EXPECT_TRUE(std::equal(plain.begin(), plain.end(), after.rgb));
}

}  // namespace

namespace {

TEST(App, SystemMenuMinimisesRestoresAndCloses) {
    std::string dir = ShotsDir("sysmenu");
    testapp::Record r = RunApp("alt+space n alt+space r alt+space c", dir);
    EXPECT_TRUE(r.mainDestroyed);
    // 1 start, 2 system menu, 3 minimised, 4 system menu on the icon, 5 restored.
    const int x = testapp::kMainX + 250, y = testapp::kMainY + 200;
    EXPECT_EQ(At(Shot(dir, 3), x, y), win::RGB(0, 128, 128));    // the desktop shows through
    EXPECT_EQ(At(Shot(dir, 5), x, y), win::RGB(255, 255, 255));  // the client area is back
}

}  // namespace
