// The test application in a real SDL2 window under Xvfb, worked with mouse clicks and keys
// sent through the X server's test extension, as a person would. Skipped where Xvfb or the
// extension's library is missing.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

#include "platform/host/presenter.h"
#include "platform/host/settings.h"
#include "tests/win/test_app.h"

namespace {

constexpr char kRecordVariable[] = "PCXKIT_WIN_XVFB_RECORD";
constexpr int kXScreenW = 1000, kXScreenH = 700;
constexpr int kDesktopW = 640, kDesktopH = 480;

// Tells the parent, through a file, when the application first waits for input: its window
// is up and events sent from now on reach it.
class ReadyPresenter : public host::Presenter {
public:
    ReadyPresenter(std::unique_ptr<host::Presenter> inner, std::string readyFile)
        : inner_(std::move(inner)), readyFile_(std::move(readyFile)) {}
    bool Headless() const override { return inner_->Headless(); }
    void Refresh(const host::RenderFn& r) override { inner_->Refresh(r); }
    bool PollEvent(host::InputEvent& e) override { return inner_->PollEvent(e); }
    void WaitForInput(const host::RenderFn& r) override {
        inner_->WaitForInput(r);
        Tell();
    }
    void Show(const host::RenderFn& r, uint64_t generation) override {
        inner_->Show(r, generation);
    }
    void AwaitInput(const host::RenderFn& r, uint64_t generation, uint64_t deadline) override {
        inner_->AwaitInput(r, generation, deadline);
        Tell();
    }
    void SetOwnPointer(bool own) override { inner_->SetOwnPointer(own); }
    void ProgramEnded(const host::RenderFn& r) override { inner_->ProgramEnded(r); }
    bool QuitRequested() const override { return inner_->QuitRequested(); }

private:
    void Tell() {
        if (!told_) {
            told_ = true;
            std::ofstream(readyFile_) << "ready\n";
        }
    }
    std::unique_ptr<host::Presenter> inner_;
    std::string readyFile_;
    bool told_ = false;
};

// The child: the application in a window, its record written to a file for the parent.
TEST(WindowRun, Child) {
    const char* out = std::getenv(kRecordVariable);
    if (!out) {
        GTEST_SKIP() << "runs only as the child of WindowRun.UnderXvfb";
    }
    host::Settings s = host::GetSettings();
    s.screenWidth = kDesktopW;
    s.screenHeight = kDesktopH;
    s.display = host::Display::Window;
    host::OverrideSettings(s);
    auto presenter = std::make_unique<ReadyPresenter>(host::CreatePresenter(s, "Test"),
                                                      std::string(out) + ".ready");
    testapp::Record r = testapp::RunAppWith(std::move(presenter), false);
    std::ofstream f(out);
    f << "destroyed " << r.mainDestroyed << "\n";
    f << "picture y " << r.pictureY << "\n";
    for (int d : r.dialogResults) {
        f << "dialog " << d << "\n";
    }
    for (auto c : r.commands) {
        f << "command " << c << "\n";
    }
}

// Just what is needed of Xlib and XTest, found at run time.
struct XTest {
    void* x11 = nullptr;
    void* xtst = nullptr;
    void* display = nullptr;
    void* (*OpenDisplay)(const char*) = nullptr;
    int (*CloseDisplay)(void*) = nullptr;
    int (*Flush)(void*) = nullptr;
    unsigned long (*StringToKeysym)(const char*) = nullptr;
    unsigned char (*KeysymToKeycode)(void*, unsigned long) = nullptr;
    int (*FakeKey)(void*, unsigned, int, unsigned long) = nullptr;
    int (*FakeButton)(void*, unsigned, int, unsigned long) = nullptr;
    int (*FakeMotion)(void*, int, int, int, unsigned long) = nullptr;

    bool Load() {
        x11 = dlopen("libX11.so.6", RTLD_NOW);
        xtst = dlopen("libXtst.so.6", RTLD_NOW);
        if (!x11 || !xtst) {
            return false;
        }
        OpenDisplay = reinterpret_cast<decltype(OpenDisplay)>(dlsym(x11, "XOpenDisplay"));
        CloseDisplay = reinterpret_cast<decltype(CloseDisplay)>(dlsym(x11, "XCloseDisplay"));
        Flush = reinterpret_cast<decltype(Flush)>(dlsym(x11, "XFlush"));
        StringToKeysym = reinterpret_cast<decltype(StringToKeysym)>(dlsym(x11, "XStringToKeysym"));
        KeysymToKeycode =
            reinterpret_cast<decltype(KeysymToKeycode)>(dlsym(x11, "XKeysymToKeycode"));
        FakeKey = reinterpret_cast<decltype(FakeKey)>(dlsym(xtst, "XTestFakeKeyEvent"));
        FakeButton = reinterpret_cast<decltype(FakeButton)>(dlsym(xtst, "XTestFakeButtonEvent"));
        FakeMotion = reinterpret_cast<decltype(FakeMotion)>(dlsym(xtst, "XTestFakeMotionEvent"));
        return OpenDisplay && CloseDisplay && Flush && StringToKeysym && KeysymToKeycode &&
               FakeKey && FakeButton && FakeMotion;
    }
    ~XTest() {
        if (display) {
            CloseDisplay(display);
        }
        if (xtst) {
            dlclose(xtst);
        }
        if (x11) {
            dlclose(x11);
        }
    }
    static void Pause() { std::this_thread::sleep_for(std::chrono::milliseconds(400)); }
    // A click at a desktop pixel: the window shows the 640 x 480 desktop unscaled, centred.
    void Click(int x, int y) {
        int sx = (kXScreenW - kDesktopW) / 2 + x, sy = (kXScreenH - kDesktopH) / 2 + y;
        FakeMotion(display, 0, sx, sy, 0);
        Flush(display);
        Pause();
        FakeButton(display, 1, 1, 0);
        Flush(display);
        Pause();
        FakeButton(display, 1, 0, 0);
        Flush(display);
        Pause();
    }
    // The left button held at a desktop pixel for a while.
    void Hold(int x, int y, int millis) {
        int sx = (kXScreenW - kDesktopW) / 2 + x, sy = (kXScreenH - kDesktopH) / 2 + y;
        FakeMotion(display, 0, sx, sy, 0);
        Flush(display);
        Pause();
        FakeButton(display, 1, 1, 0);
        Flush(display);
        std::this_thread::sleep_for(std::chrono::milliseconds(millis));
        FakeButton(display, 1, 0, 0);
        Flush(display);
        Pause();
    }
    void Key(const char* name, const char* modifier = nullptr) {
        unsigned mod = modifier ? KeysymToKeycode(display, StringToKeysym(modifier)) : 0;
        unsigned key = KeysymToKeycode(display, StringToKeysym(name));
        if (mod) {
            FakeKey(display, mod, 1, 0);
        }
        FakeKey(display, key, 1, 0);
        FakeKey(display, key, 0, 0);
        if (mod) {
            FakeKey(display, mod, 0, 0);
        }
        Flush(display);
        Pause();
    }
};

pid_t Spawn(const std::vector<std::string>& args, const std::vector<std::string>& env) {
    pid_t pid = fork();
    if (pid != 0) {
        return pid;
    }
    for (const auto& e : env) {
        putenv(const_cast<char*>(e.c_str()));
    }
    std::vector<char*> argv;
    for (const auto& a : args) {
        argv.push_back(const_cast<char*>(a.c_str()));
    }
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
}

// What Xvfb -displayfd writes: its display number and a newline, or nothing if it failed.
std::string ReadDisplayNumber(int fd) {
    std::string number;
    char c;
    while (read(fd, &c, 1) == 1 && c != '\n') {
        number += c;
    }
    return number;
}

bool WaitFor(pid_t pid, int seconds, int* status) {
    for (int i = 0; i < seconds * 10; ++i) {
        if (waitpid(pid, status, WNOHANG) == pid) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

TEST(WindowRun, UnderXvfb) {
    if (std::getenv(kRecordVariable)) {
        GTEST_SKIP();
    }
    if (!std::filesystem::exists("/usr/bin/Xvfb")) {
        GTEST_SKIP() << "Xvfb is not installed";
    }
    XTest x;
    if (!x.Load()) {
        GTEST_SKIP() << "libX11 or libXtst is missing";
    }
    // The server picks a free display itself and writes its number once it takes connections:
    // a number chosen here could be taken by another test's server starting at the same time.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    std::string screen = std::to_string(kXScreenW) + "x" + std::to_string(kXScreenH) + "x24";
    pid_t server = Spawn({"/usr/bin/Xvfb", "-displayfd", std::to_string(ready[1]), "-screen", "0",
                          screen, "-nolisten", "tcp"},
                         {});
    close(ready[1]);
    const std::string display = std::string(":").append(ReadDisplayNumber(ready[0]));
    close(ready[0]);
    x.display = display == ":" ? nullptr : x.OpenDisplay(display.c_str());
    if (!x.display) {
        kill(server, SIGTERM);
        waitpid(server, nullptr, 0);
        GTEST_SKIP() << "Xvfb did not start";
    }
    std::string record = (std::filesystem::temp_directory_path() /
                          ("pcxkit_win_xvfb_" + std::to_string(getpid()) + ".txt"))
                             .string();
    std::filesystem::remove(record);
    std::filesystem::remove(record + ".ready");
    pid_t child = Spawn(
        {"/proc/self/exe", "--gtest_filter=WindowRun.Child"},
        {"DISPLAY=" + display, "PCXKIT_DISPLAY=window", std::string(kRecordVariable) + "=" + record,
         "ASAN_OPTIONS=detect_leaks=0", "SDL_AUDIODRIVER=dummy"});
    for (int i = 0; i < 300 && !std::filesystem::exists(record + ".ready"); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // The File menu by mouse (bar item at the main window's top left), its first item (the
    // dialog), Esc for the dialog, then Alt+F X from the keyboard.
    const int barY = testapp::kMainY + 4 + 20 + 9;
    x.Click(testapp::kMainX + 4 + 12, barY);
    x.Click(testapp::kMainX + 4 + 30, barY + 10 + 2 + 8);
    x.Key("Escape");
    // The picture from View, and its vertical bar's down arrow held for a second and a half:
    // the picture child's bottom right, inside its border and above the horizontal bar.
    x.Key("v", "Alt_L");
    x.Key("p");
    const int childRight = testapp::kMainX + 4 + testapp::kChildX + testapp::kChildW;
    const int childBottom = barY - 9 + 19 + testapp::kChildY + testapp::kChildH;
    x.Hold(childRight - 10, childBottom - 26, 1500);
    // Alt by itself highlights File: Enter drops it, Enter takes the dialog, Esc closes it.
    x.Key("Alt_L");
    x.Key("Return");
    x.Key("Return");
    x.Key("Escape");
    x.Key("f", "Alt_L");
    x.Key("x");
    int status = 0;
    bool ended = WaitFor(child, 20, &status);
    if (!ended) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
    }
    // Xlib ends the process when its server goes away under an open connection.
    x.CloseDisplay(x.display);
    x.display = nullptr;
    kill(server, SIGTERM);
    waitpid(server, nullptr, 0);
    std::filesystem::remove(record + ".ready");
    ASSERT_TRUE(ended) << "the windowed application did not end";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    std::ifstream in(record);
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(all.find("destroyed 1"), std::string::npos) << all;
    EXPECT_NE(all.find("dialog 2\ndialog 2"), std::string::npos) << all;  // both with Esc
    // Held, the arrow stepped a line at the press, then again every 50 ms from half a second
    // on: a click would have made 21 of the 20.
    long y = -1;
    const size_t at = all.find("picture y ");
    if (at != std::string::npos) {
        y = std::stol(all.substr(at + 10));
    }
    EXPECT_GE(y, testapp::kScrollY + 10) << all;
}

}  // namespace
