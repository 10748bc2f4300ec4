// The window presenter on SDL's dummy video driver: no display needed, but the real event
// and scaling paths run.
#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/host/window_presenter.h"
#include "platform/host/window_state.h"

namespace {

using host::InputEvent;

class WindowPresenter : public testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        // SDL's software renderer: the GL one would load the system's graphics drivers, which
        // the leak checker cannot see into.
        setenv("SDL_RENDER_DRIVER", "software", 1);
        // The window's place is kept between runs: here, in a folder of the test's own.
        stateHome_ = testing::TempDir() + "window_presenter_state_" + std::to_string(getpid());
        std::filesystem::remove_all(stateHome_);
        setenv("XDG_STATE_HOME", stateHome_.c_str(), 1);
        std::string error;
        presenter_ = host::CreateWindowPresenter("pcxkit window test", &error);
        if (!presenter_) {
            GTEST_SKIP() << "no offscreen SDL video: " << error;
        }
        // The first frame sizes and shows the window.
        presenter_->WaitForInput(Render());
        Drain();
        window_ = FindWindow();
        ASSERT_NE(window_, nullptr);
    }
    void TearDown() override { presenter_.reset(); }

    host::RenderFn Render() {
        return [](host::Frame& f) { f.Resize(320, 200); };
    }

    // The window is looked up from outside by SDL's numeric ids, which start at 1. The title has
    // to match the one passed to CreateWindowPresenter exactly.
    static SDL_Window* FindWindow() {
        for (Uint32 id = 1; id < 1000; ++id) {
            SDL_Window* w = SDL_GetWindowFromID(id);
            if (w && std::strcmp(SDL_GetWindowTitle(w), "pcxkit window test") == 0) {
                return w;
            }
        }
        return nullptr;
    }

    std::vector<InputEvent> Drain() {
        std::vector<InputEvent> got;
        InputEvent e;
        while (presenter_->PollEvent(e)) {
            got.push_back(e);
        }
        return got;
    }

    // Pushes SDL events and lets the presenter gather them.
    std::vector<InputEvent> Deliver(std::vector<SDL_Event> events) {
        // SDL_PushEvent copies the event into SDL's queue, so the local vector can go away
        // afterwards. Pushing comes before the wait, so that the wait finds input ready.
        for (SDL_Event& e : events) {
            SDL_PushEvent(&e);
        }
        presenter_->WaitForInput(Render());
        return Drain();
    }

    SDL_Event Button(Uint32 type, int x, int y) {
        SDL_Event e{};
        e.type = type;
        // The event carries the id of the window under test, as a real one would. Starting from a
        // zeroed event keeps the unused fields defined.
        e.button.windowID = SDL_GetWindowID(window_);
        e.button.button = SDL_BUTTON_LEFT;
        e.button.x = x;
        e.button.y = y;
        return e;
    }

    SDL_Event KeyEvent(Uint32 type, SDL_Keycode sym, SDL_Scancode scancode, Uint16 mod) {
        SDL_Event e{};
        e.type = type;
        e.key.windowID = SDL_GetWindowID(window_);
        e.key.keysym.sym = sym;
        e.key.keysym.scancode = scancode;
        e.key.keysym.mod = mod;
        return e;
    }

    SDL_Event Text(const char* text) {
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        e.text.windowID = SDL_GetWindowID(window_);
        // Copies at most one byte less than the array holds; the zeroed event supplies the
        // terminator even for text that fills it.
        std::strncpy(e.text.text, text, sizeof e.text.text - 1);
        return e;
    }

    std::unique_ptr<host::Presenter> presenter_;
    SDL_Window* window_ = nullptr;
    std::string stateHome_;
};

TEST_F(WindowPresenter, MouseMapsBackThroughTheLetterbox) {
    EXPECT_FALSE(presenter_->Headless());
    // Twice as wide as the picture's shape: bars left and right, the picture at 2x.
    SDL_SetWindowSize(window_, 1280, 400);
    presenter_->WaitForInput(Render());
    Drain();
    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    ASSERT_EQ(w, 1280);
    ASSERT_EQ(h, 400);
    auto got =
        Deliver({Button(SDL_MOUSEBUTTONDOWN, 320 + 200, 100), Button(SDL_MOUSEBUTTONUP, 10, 399)});
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].type, InputEvent::Type::MouseDown);
    EXPECT_EQ(got[0].button, 1);
    EXPECT_EQ(got[0].x, 100);
    EXPECT_EQ(got[0].y, 50);
    // In the bar: held to the picture's edge, so a press and its release stay paired; the
    // pointer is off the picture from then on.
    EXPECT_EQ(got[1].type, InputEvent::Type::MouseUp);
    EXPECT_EQ(got[1].x, 0);
    EXPECT_EQ(got[1].y, 199);
    EXPECT_EQ(got[2].type, InputEvent::Type::PointerLeft);
}

TEST_F(WindowPresenter, KeysBecomeInputEvents) {
    auto got =
        Deliver({KeyEvent(SDL_KEYDOWN, SDLK_a, SDL_SCANCODE_A, KMOD_LSHIFT), Text("A"),
                 KeyEvent(SDL_KEYUP, SDLK_a, SDL_SCANCODE_A, KMOD_LSHIFT),
                 KeyEvent(SDL_KEYDOWN, SDLK_o, SDL_SCANCODE_O, KMOD_LCTRL),
                 KeyEvent(SDL_KEYDOWN, SDLK_F1, SDL_SCANCODE_F1, KMOD_NONE),
                 KeyEvent(SDL_KEYDOWN, SDLK_SPACE, SDL_SCANCODE_SPACE, KMOD_NONE), Text(" ")});
    // Seven SDL events give five: the key press and the text that follows it are merged for A and
    // for space. Ctrl+O and F1 have no text event and still come through.
    ASSERT_EQ(got.size(), 5u);
    EXPECT_EQ(got[0].type, InputEvent::Type::KeyDown);
    EXPECT_EQ(got[0].key, host::Key::Char);
    EXPECT_EQ(got[0].ch, 'A');
    EXPECT_EQ(got[0].mods, host::ModShift);
    EXPECT_EQ(got[1].type, InputEvent::Type::KeyUp);
    // The SDL release names just the key a, yet it must report the same character as its press.
    EXPECT_EQ(got[1].ch, 'A');
    EXPECT_EQ(got[2].ch, 'o');
    EXPECT_EQ(got[2].mods, host::ModCtrl);
    EXPECT_EQ(got[3].key, host::Key::F1);
    EXPECT_EQ(got[4].key, host::Key::Space);
    EXPECT_EQ(got[4].ch, ' ');
}

TEST_F(WindowPresenter, ClosingTheWindowAsksToQuit) {
    EXPECT_FALSE(presenter_->QuitRequested());
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    auto got = Deliver({quit});
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].type, InputEvent::Type::Quit);
    // Closing is reported twice over: as an event in the queue and as a state that can still be
    // asked for after the event was taken.
    EXPECT_TRUE(presenter_->QuitRequested());
}

}  // namespace

namespace {

TEST_F(WindowPresenter, RendersOnlyWhenTheScreenChanged) {
    int renders = 0;
    host::RenderFn counted = [&renders](host::Frame& f) {
        ++renders;
        f.Resize(320, 200);
    };
    // A deadline that has already come by the time of the calls, so the waits return without
    // holding up the test.
    const uint64_t soon = host::MonotonicMicros();
    // The second argument identifies the screen's contents. SetUp drew without such a number, so
    // the first call with 7 has to render, and the three after it may reuse that picture.
    presenter_->AwaitInput(counted, 7, soon);
    presenter_->AwaitInput(counted, 7, soon);
    presenter_->AwaitTime(counted, 7, soon);
    presenter_->Show(counted, 7);
    EXPECT_EQ(renders, 1) << "nothing changed after the first";
    presenter_->AwaitInput(counted, 8, soon);
    EXPECT_EQ(renders, 2);
    // The window itself needing a redraw is served from the picture it has.
    SDL_Event exposed{};
    exposed.type = SDL_WINDOWEVENT;
    exposed.window.windowID = SDL_GetWindowID(window_);
    exposed.window.event = SDL_WINDOWEVENT_EXPOSED;
    SDL_PushEvent(&exposed);
    presenter_->AwaitInput(counted, 8, soon);
    EXPECT_EQ(renders, 2);
}

TEST_F(WindowPresenter, MouseMapsBackThroughTheFourToThreeShape) {
    host::RenderFn tall = [](host::Frame& f) {
        f.Resize(320, 200);
        f.aspectX = 4;
        f.aspectY = 3;
    };
    SDL_SetWindowSize(window_, 1000, 800);
    presenter_->WaitForInput(tall);
    Drain();
    // 320 x 240 as large as the window holds it: 1000 x 750 at (0, 25).
    for (SDL_Event e :
         {Button(SDL_MOUSEBUTTONDOWN, 500, 25 + 375), Button(SDL_MOUSEBUTTONUP, 4, 25 + 749)}) {
        SDL_PushEvent(&e);
    }
    presenter_->WaitForInput(tall);
    auto got = Drain();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].x, 160);
    EXPECT_EQ(got[0].y, 100);
    EXPECT_EQ(got[1].x, 1);
    EXPECT_EQ(got[1].y, 199);
}

TEST_F(WindowPresenter, AnOwnPointerHidesTheHostsOverThePictureOnly) {
    SDL_SetWindowSize(window_, 1280, 400);  // the picture at 2x, bars of 320 either side
    presenter_->WaitForInput(Render());
    presenter_->SetOwnPointer(true);
    auto motion = [this](int x, int y) {
        SDL_Event e{};
        e.type = SDL_MOUSEMOTION;
        e.motion.windowID = SDL_GetWindowID(window_);
        e.motion.x = x;
        e.motion.y = y;
        return e;
    };
    Deliver({motion(640, 200)});
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
    Deliver({motion(100, 200)});
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE) << "over the bar";
    // Back over the picture, so the pointer is hidden again when the presenter is destroyed and
    // the last check sees a real change.
    Deliver({motion(700, 100)});
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
    // The cursor's visibility belongs to SDL as a whole and outlasts the window, so the presenter
    // has to restore it.
    presenter_.reset();
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE) << "given back when the window goes";
}

}  // namespace

// At one picture pixel per window pixel a change of a few rows is written into the window by
// itself; the window must still show each picture whole, and a picture changed back.
TEST_F(WindowPresenter, AWindowAtOneToOneShowsEveryChangedPictureWhole) {
    constexpr int kW = 320, kH = 200;
    SDL_SetWindowSize(window_, kW, kH);
    presenter_->WaitForInput(Render());
    Drain();
    // Builds a render callback for one picture. Two rows, three apart, differ from the base
    // picture, which leaves unchanged rows between them; -1 gives the base alone.
    auto picture = [](int changedRow) {
        return [changedRow](host::Frame& f) {
            f.Resize(kW, kH);
            for (int y = 0; y < kH; ++y) {
                for (int x = 0; x < kW; ++x) {
                    uint8_t* p = &f.rgb[(static_cast<size_t>(y) * kW + x) * 3];
                    const bool changed =
                        changedRow >= 0 && (y == changedRow || y == changedRow + 3);
                    p[0] = static_cast<uint8_t>(changed ? 255 - x : x);
                    p[1] = static_cast<uint8_t>(y);
                    // Blue is 200 in a changed row and 7 elsewhere, so a stale row is wrong in all
                    // of its pixels.
                    p[2] = static_cast<uint8_t>(changed ? 200 : 7);
                }
            }
        };
    };
    struct Case {
        uint64_t generation;
        int changedRow;  // -1: the picture as first shown
    };
    // Each step must also put back the rows changed by the step before. 23 returns to the base
    // picture, 24 to 25 moves rows 150 and 153 to 151 and 154, and 26 reaches the last row, 196 +
    // 3 = 199.
    const Case cases[] = {{20, -1}, {21, 0}, {22, 90}, {23, -1}, {24, 150}, {25, 151}, {26, 196}};
    for (const Case& c : cases) {
        const uint64_t soon = host::MonotonicMicros();
        presenter_->AwaitInput(picture(c.changedRow), c.generation, soon);
        host::Frame want;
        picture(c.changedRow)(want);
        SDL_Surface* shown = SDL_GetWindowSurface(window_);
        ASSERT_NE(shown, nullptr);
        ASSERT_EQ(shown->w, kW);
        ASSERT_EQ(shown->h, kH);
        // The loop below reads pixels as Uint32, which is right just for four bytes per pixel.
        ASSERT_EQ(shown->format->BytesPerPixel, 4);
        int wrong = 0;
        for (int y = 0; y < kH; ++y) {
            // Rows are found by pitch, since a surface may pad its rows beyond width times pixel
            // size.
            const auto* row = reinterpret_cast<const Uint32*>(
                static_cast<const uint8_t*>(shown->pixels) + y * shown->pitch);
            for (int x = 0; x < kW; ++x) {
                Uint8 r = 0, g = 0, b = 0;
                SDL_GetRGB(row[x], shown->format, &r, &g, &b);
                const uint8_t* p = &want.rgb[(static_cast<size_t>(y) * kW + x) * 3];
                // Adds one per differing pixel, so a bad picture gives one failure with a count
                // instead of up to 64000.
                wrong += r != p[0] || g != p[1] || b != p[2];
            }
        }
        EXPECT_EQ(wrong, 0) << "picture with row " << c.changedRow << " changed";
    }
}

namespace {

SDL_Event Motion(SDL_Window* window, int x, int y) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.windowID = SDL_GetWindowID(window);
    e.motion.x = x;
    e.motion.y = y;
    return e;
}

SDL_Event WindowEvent(SDL_Window* window, SDL_WindowEventID what) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = SDL_GetWindowID(window);
    e.window.event = static_cast<Uint8>(what);
    return e;
}

std::vector<InputEvent::Type> Types(const std::vector<InputEvent>& events) {
    std::vector<InputEvent::Type> types;
    for (const InputEvent& e : events) {
        types.push_back(e.type);
    }
    return types;
}

// The pointer leaving the picture is told once per crossing, whether it goes onto the bars or
// out of the window, and coming back is told before the move that brings it in.
TEST_F(WindowPresenter, ThePointerCrossingThePicturesEdgeIsTold) {
    using T = InputEvent::Type;
    SDL_SetWindowSize(window_, 1280, 400);  // the picture at 2x, bars of 320 either side
    presenter_->WaitForInput(Render());
    Drain();
    struct Case {
        const char* what;
        std::vector<SDL_Event> sdl;
        std::vector<T> want;
    };
    const Case cases[] = {
        {"inside from the start", {Motion(window_, 640, 200)}, {T::MouseMove}},
        {"onto the bar", {Motion(window_, 100, 200)}, {T::MouseMove, T::PointerLeft}},
        {"along the bar", {Motion(window_, 110, 210)}, {T::MouseMove}},
        {"back in", {Motion(window_, 700, 100)}, {T::PointerEntered, T::MouseMove}},
        {"out of the window",
         {WindowEvent(window_, SDL_WINDOWEVENT_LEAVE), WindowEvent(window_, SDL_WINDOWEVENT_LEAVE)},
         {T::PointerLeft}},
        {"in again over the picture",
         {WindowEvent(window_, SDL_WINDOWEVENT_ENTER), Motion(window_, 640, 10)},
         {T::PointerEntered, T::MouseMove}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Types(Deliver(c.sdl)), c.want) << c.what;
    }
}

TEST_F(WindowPresenter, FocusChangesAreToldOnce) {
    using T = InputEvent::Type;
    struct Case {
        const char* what;
        std::vector<SDL_WindowEventID> sdl;
        std::vector<T> want;
    };
    const Case cases[] = {
        {"a window starts focused", {SDL_WINDOWEVENT_FOCUS_GAINED}, {}},
        {"lost", {SDL_WINDOWEVENT_FOCUS_LOST, SDL_WINDOWEVENT_FOCUS_LOST}, {T::FocusLost}},
        {"gained", {SDL_WINDOWEVENT_FOCUS_GAINED}, {T::FocusGained}},
        {"lost and back",
         {SDL_WINDOWEVENT_FOCUS_LOST, SDL_WINDOWEVENT_FOCUS_GAINED},
         {T::FocusLost, T::FocusGained}},
    };
    for (const Case& c : cases) {
        std::vector<SDL_Event> events;
        for (SDL_WindowEventID id : c.sdl) {
            events.push_back(WindowEvent(window_, id));
        }
        EXPECT_EQ(Types(Deliver(events)), c.want) << c.what;
    }
}

TEST_F(WindowPresenter, ADroppedFileIsToldWithItsPath) {
    // SDL gives the presenter the path it allocated; the presenter frees it (the leak checker
    // watches), also when it is told nothing.
    auto drop = [this](Uint32 type, const char* text) {
        SDL_Event e{};
        e.type = type;
        e.drop.windowID = SDL_GetWindowID(window_);
        e.drop.file = SDL_strdup(text);
        return e;
    };
    auto got = Deliver({drop(SDL_DROPFILE, "/tmp/some folder/PICTURE ONE.PCX"),
                        drop(SDL_DROPFILE, ""), drop(SDL_DROPFILE, "/tmp/b.pcx")});
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].type, InputEvent::Type::FileDropped);
    EXPECT_EQ(got[0].path, "/tmp/some folder/PICTURE ONE.PCX");
    EXPECT_EQ(got[1].type, InputEvent::Type::FileDropped);
    EXPECT_EQ(got[1].path, "/tmp/b.pcx");
}

}  // namespace

namespace {

// Alt+Enter and F11 switch full screen and back; the program hears of neither, nor of the
// release of the Alt held for them, while other keys with Alt still reach it.
TEST_F(WindowPresenter, TheWindowTakesItsFullScreenKeys) {
    using T = InputEvent::Type;
    auto fullscreen = [this] {
        return (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    };
    SDL_SetWindowSize(window_, 700, 500);
    presenter_->WaitForInput(Render());
    Drain();
    ASSERT_FALSE(fullscreen());
    auto got = Deliver({KeyEvent(SDL_KEYDOWN, SDLK_LALT, SDL_SCANCODE_LALT, KMOD_LALT),
                        KeyEvent(SDL_KEYDOWN, SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_LALT),
                        KeyEvent(SDL_KEYUP, SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_LALT),
                        KeyEvent(SDL_KEYUP, SDLK_LALT, SDL_SCANCODE_LALT, KMOD_NONE)});
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].type, T::KeyDown);
    EXPECT_EQ(got[0].key, host::Key::Alt);
    EXPECT_TRUE(fullscreen());
    got = Deliver({KeyEvent(SDL_KEYDOWN, SDLK_F11, SDL_SCANCODE_F11, KMOD_NONE),
                   KeyEvent(SDL_KEYUP, SDLK_F11, SDL_SCANCODE_F11, KMOD_NONE),
                   KeyEvent(SDL_KEYDOWN, SDLK_F10, SDL_SCANCODE_F10, KMOD_NONE)});
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].key, host::Key::F10);
    EXPECT_FALSE(fullscreen());
    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    EXPECT_EQ(w, 700) << "back to the size it had";
    EXPECT_EQ(h, 500);
    // Alt with another key is the program's, and so is the Alt's release then.
    got = Deliver({KeyEvent(SDL_KEYDOWN, SDLK_LALT, SDL_SCANCODE_LALT, KMOD_LALT),
                   KeyEvent(SDL_KEYDOWN, SDLK_f, SDL_SCANCODE_F, KMOD_LALT),
                   KeyEvent(SDL_KEYUP, SDLK_f, SDL_SCANCODE_F, KMOD_LALT),
                   KeyEvent(SDL_KEYUP, SDLK_LALT, SDL_SCANCODE_LALT, KMOD_NONE)});
    EXPECT_EQ(Types(got), (std::vector<T>{T::KeyDown, T::KeyDown, T::KeyUp, T::KeyUp}));
}

// A window opens where the last one of the same program was, when the desktop still holds it.
TEST_F(WindowPresenter, AWindowOpensWhereItWasLeft) {
    SDL_SetWindowSize(window_, 500, 400);
    SDL_SetWindowPosition(window_, 30, 40);
    presenter_->WaitForInput(Render());
    presenter_.reset();
    const std::string kept = stateHome_ + "/pcxkit/pcxkit_window_test.window";
    ASSERT_TRUE(std::filesystem::exists(kept));

    std::string error;
    presenter_ = host::CreateWindowPresenter("pcxkit window test", &error);
    ASSERT_TRUE(presenter_) << error;
    presenter_->WaitForInput(Render());
    window_ = FindWindow();
    ASSERT_NE(window_, nullptr);
    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    EXPECT_EQ(w, 500);
    EXPECT_EQ(h, 400);

    // A place the desktop no longer holds is not taken: the window fits the desktop again.
    presenter_.reset();
    ASSERT_TRUE(host::SaveWindowState(kept, {5000, 40, 500, 400}));
    presenter_ = host::CreateWindowPresenter("pcxkit window test", &error);
    ASSERT_TRUE(presenter_) << error;
    presenter_->WaitForInput(Render());
    window_ = FindWindow();
    ASSERT_NE(window_, nullptr);
    SDL_GetWindowSize(window_, &w, &h);
    EXPECT_EQ(w % 320, 0) << w << " is not the picture's whole multiple";
    EXPECT_NE(w, 500);
}

}  // namespace

namespace {

TEST_F(WindowPresenter, AWindowStartsFullScreenWhenAskedTo) {
    presenter_.reset();
    host::Settings settings;
    settings.fullscreen = true;
    std::string error;
    presenter_ = host::CreateWindowPresenter("pcxkit window test", settings, &error);
    ASSERT_TRUE(presenter_) << error;
    presenter_->WaitForInput(Render());
    window_ = FindWindow();
    ASSERT_NE(window_, nullptr);
    EXPECT_NE(SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP, 0u);
    // Its place as a window is what is kept, not the full screen's.
    presenter_.reset();
    const auto kept = host::LoadWindowState(stateHome_ + "/pcxkit/pcxkit_window_test.window");
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->w % 320, 0) << kept->w;
}

}  // namespace
