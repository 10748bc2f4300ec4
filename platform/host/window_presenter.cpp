// Presentation in an SDL2 window: the emulated monitor scaled into a resizable window, and the
// real keyboard and mouse turned into the machine's input events.
#include "platform/host/window_presenter.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "platform/host/presenter_core.h"
#include "platform/host/scale.h"
#include "platform/host/window_state.h"

namespace host {
namespace {

// The window starts at a whole multiple of the picture that fits this share of the desktop.
constexpr int kDesktopShareNum = 4;
constexpr int kDesktopShareDen = 5;
constexpr int kFallbackWidth = 640;
constexpr int kFallbackHeight = 480;
// For a while after the window was sized, shown or exposed it is drawn again now and then: the
// first drawing can meet a surface the system has not finished making over, and is lost.
constexpr uint64_t kSettleMicros = 500000;
constexpr uint64_t kSettleStepMicros = 50000;

// What software OpenGL rasterizers call themselves in GL_RENDERER.
constexpr const char* kSoftwareRasterizers[] = {"llvmpipe", "softpipe", "swrast",
                                                "software rasterizer"};

// SDL's video drivers that show no window to anybody.
constexpr const char* kInvisibleDrivers[] = {"offscreen", "dummy"};

#if defined(SDL_VIDEO_DRIVER_X11)
// Another X client may destroy the window (xdotool windowclose, a window manager going wrong).
// SDL's next request about it then fails with BadWindow, and Xlib's default handler ends the
// process on the spot, before the program's exit chain. Errors about the window are taken
// instead as the window having been closed, and the errors that follow from its loss are
// dropped. Xlib comes from the library SDL already loaded, so nothing new is linked.
namespace lost_window {

using ErrorHandler = int (*)(::Display*, ::XErrorEvent*);
using SetErrorHandlerFn = ErrorHandler (*)(ErrorHandler);
using SyncFn = int (*)(::Display*, Bool);
using IoErrorHandler = int (*)(::Display*);
using SetIoErrorHandlerFn = IoErrorHandler (*)(IoErrorHandler);
using IoErrorExitHandler = void (*)(::Display*, void*);
using SetIoErrorExitHandlerFn = void (*)(::Display*, IoErrorExitHandler, void*);

std::atomic<unsigned long> watched{0};
std::atomic<bool> lost{false};
// The connection to the X server broke (the server ended): the display itself is gone.
std::atomic<bool> gone{false};
ErrorHandler previous = nullptr;
SyncFn sync = nullptr;
::Display* display = nullptr;

static bool FollowsFromLoss(const XErrorEvent& e) {
    return e.error_code == BadWindow || e.error_code == BadDrawable || e.error_code == BadMatch ||
           e.error_code == BadGC || e.error_code == BadPixmap;
}

static int OnError(::Display* d, ::XErrorEvent* e) {
    const unsigned long window = watched.load();
    if (window != 0 && e->resourceid == window) {
        lost = true;
        return 0;
    }
    if (lost && FollowsFromLoss(*e)) {
        return 0;
    }
    return previous ? previous(d, e) : 0;
}

// Xlib's own handlers print a line and end the process from inside the library call that
// failed, with the program's exit chain never run and static objects torn down over a dead
// connection. Instead the loss is noted, the call returns, and the program ends as when its
// window is closed, saying why.
static int OnIoError(::Display*) {
    gone = true;
    lost = true;
    return 0;
}

static void OnIoErrorExit(::Display*, void*) {
    gone = true;
    lost = true;
}

static void Watch(SDL_Window* sdlWindow) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(sdlWindow, &info) || info.subsystem != SDL_SYSWM_X11) {
        return;
    }
    void* xlib = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
    if (!xlib) {
        return;
    }
    auto setHandler = reinterpret_cast<SetErrorHandlerFn>(dlsym(xlib, "XSetErrorHandler"));
    sync = reinterpret_cast<SyncFn>(dlsym(xlib, "XSync"));
    if (!setHandler || !sync) {
        return;
    }
    watched = info.info.x11.window;
    display = info.info.x11.display;
    lost = false;
    ErrorHandler before = setHandler(OnError);
    if (before != OnError) {
        previous = before;
    }
    // Only an Xlib that lets the handler return (1.7 and later) can go on past a lost server.
    auto setIoHandler = reinterpret_cast<SetIoErrorHandlerFn>(dlsym(xlib, "XSetIOErrorHandler"));
    auto setIoExit =
        reinterpret_cast<SetIoErrorExitHandlerFn>(dlsym(xlib, "XSetIOErrorExitHandler"));
    if (setIoHandler && setIoExit) {
        setIoHandler(OnIoError);
        setIoExit(display, OnIoErrorExit, nullptr);
    }
}

// Errors of requests already made arrive now, while the handler above still takes them; SDL
// puts Xlib's own back when its video ends. Drawing just done reaches the server too.
static void Settle() {
    if (sync && display) {
        sync(display, False);
    }
}

static bool Lost() { return lost.load(); }
static bool Gone() { return gone.load(); }

// A window destroyed while nothing is drawn makes no request fail: its DestroyNotify says so.
static void Notice(const SDL_SysWMmsg* msg) {
    if (msg && msg->subsystem == SDL_SYSWM_X11 && msg->msg.x11.event.type == DestroyNotify &&
        watched != 0 && msg->msg.x11.event.xdestroywindow.window == watched.load()) {
        lost = true;
    }
}

// The video has ended and its display is closed: nothing is watched any more.
static void Forget() {
    watched = 0;
    display = nullptr;
}

}  // namespace lost_window
#else
namespace lost_window {
static void Watch(SDL_Window*) {}
static void Settle() {}
static bool Lost() { return false; }
static bool Gone() { return false; }
static void Notice(const SDL_SysWMmsg*) {}
static void Forget() {}
}  // namespace lost_window
#endif

// A program that ends because its display went away ends with this status.
constexpr int kExitDisplayGone = 2;
// An ended program's last screen waits for a key with nothing else to do: a long sleep.
constexpr uint64_t kDismissalWaitMicros = 2000000;

// SIGTERM and SIGINT end a program in a window the way closing the window does, through its exit
// chain, and with the status a signal gives. A second one, for a program that does not come back
// to its window (it computes, or it hangs), ends it at once.
volatile std::sig_atomic_t endSignal = 0;

extern "C" void OnEndSignal(int sig) {
    if (endSignal != 0) {
        std::signal(sig, SIG_DFL);
        std::raise(sig);
        return;
    }
    endSignal = sig;
}

static void CatchEndSignals() {
    struct sigaction action {};
    action.sa_handler = OnEndSignal;
    sigemptyset(&action.sa_mask);
    for (int sig : {SIGTERM, SIGINT}) {
        struct sigaction before {};
        // A signal the caller chose to ignore stays ignored.
        if (sigaction(sig, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) {
            continue;
        }
        sigaction(sig, &action, nullptr);
    }
}

struct KeyMapping {
    SDL_Keycode sym;
    Key key;
    char ch;
};

constexpr KeyMapping kSpecialKeys[] = {
    {SDLK_RETURN, Key::Enter, '\r'}, {SDLK_KP_ENTER, Key::Enter, '\r'},
    {SDLK_ESCAPE, Key::Esc, 0x1b},   {SDLK_TAB, Key::Tab, '\t'},
    {SDLK_SPACE, Key::Space, ' '},   {SDLK_BACKSPACE, Key::Backspace, '\b'},
    {SDLK_UP, Key::Up, 0},           {SDLK_DOWN, Key::Down, 0},
    {SDLK_LEFT, Key::Left, 0},       {SDLK_RIGHT, Key::Right, 0},
    {SDLK_HOME, Key::Home, 0},       {SDLK_END, Key::End, 0},
    {SDLK_PAGEUP, Key::PgUp, 0},     {SDLK_PAGEDOWN, Key::PgDn, 0},
    {SDLK_INSERT, Key::Insert, 0},   {SDLK_DELETE, Key::Delete, 0},
    {SDLK_F1, Key::F1, 0},           {SDLK_F2, Key::F2, 0},
    {SDLK_F3, Key::F3, 0},           {SDLK_F4, Key::F4, 0},
    {SDLK_F5, Key::F5, 0},           {SDLK_F6, Key::F6, 0},
    {SDLK_F7, Key::F7, 0},           {SDLK_F8, Key::F8, 0},
    {SDLK_F9, Key::F9, 0},           {SDLK_F10, Key::F10, 0},
    {SDLK_F11, Key::F11, 0},         {SDLK_F12, Key::F12, 0},
};

// Keypad keys that type a character, whatever the keyboard layout says.
struct KeypadChar {
    SDL_Keycode sym;
    char ch;
};

constexpr KeypadChar kKeypadChars[] = {
    {SDLK_KP_0, '0'},     {SDLK_KP_1, '1'},        {SDLK_KP_2, '2'},      {SDLK_KP_3, '3'},
    {SDLK_KP_4, '4'},     {SDLK_KP_5, '5'},        {SDLK_KP_6, '6'},      {SDLK_KP_7, '7'},
    {SDLK_KP_8, '8'},     {SDLK_KP_9, '9'},        {SDLK_KP_PERIOD, '.'}, {SDLK_KP_PLUS, '+'},
    {SDLK_KP_MINUS, '-'}, {SDLK_KP_MULTIPLY, '*'}, {SDLK_KP_DIVIDE, '/'},
};

static uint8_t Modifiers(Uint16 mod) {
    uint8_t m = ModNone;
    if (mod & KMOD_SHIFT) {
        m |= ModShift;
    }
    if (mod & KMOD_CTRL) {
        m |= ModCtrl;
    }
    if (mod & KMOD_ALT) {
        m |= ModAlt;
    }
    return m;
}

// The character a printable key makes on a US keyboard, for when no text arrives with it
// (ctrl and alt combinations, where the system types nothing).
static char KeyChar(SDL_Keycode sym, uint8_t mods) {
    for (const KeypadChar& k : kKeypadChars) {
        if (k.sym == sym) {
            return k.ch;
        }
    }
    if (sym <= 0x20 || sym > 0x7E) {
        return 0;
    }
    char c = static_cast<char>(sym);
    if ((mods & ModShift) == 0) {
        return c;
    }
    return ShiftedOnUsKeyboard(c);
}

static const KeyMapping* SpecialKey(SDL_Keycode sym) {
    for (const KeyMapping& k : kSpecialKeys) {
        if (k.sym == sym) {
            return &k;
        }
    }
    return nullptr;
}

static int MouseButton(Uint8 sdlButton) {
    switch (sdlButton) {
        case SDL_BUTTON_LEFT:
            return 1;
        case SDL_BUTTON_RIGHT:
            return 2;
        case SDL_BUTTON_MIDDLE:
            return 3;
        default:
            return 0;
    }
}

class WindowPresenter final : public PresenterCore {
public:
    WindowPresenter(const std::string& title, const Settings& settings)
        : title_(title),
          squarePixels_(settings.aspect == Aspect::Square),
          scale_(settings.scale),
          stay_(settings.stay),
          startFullscreen_(settings.fullscreen),
          statePath_(WindowStatePath(title, [](const char* name) { return SDL_getenv(name); })) {}

    ~WindowPresenter() override {
        KeepPlace();
        if (lost_window::Gone()) {
            return;  // nothing is left to take down: the server went with it
        }
        if (videoStarted_ && pointerHidden_) {
            SDL_ShowCursor(SDL_ENABLE);
        }
        if (texture_) {
            SDL_DestroyTexture(texture_);
        }
        if (renderer_) {
            SDL_DestroyRenderer(renderer_);
        }
        if (window_) {
            SDL_DestroyWindow(window_);
        }
        lost_window::Settle();
        // With the window gone, SDL's teardown would meet errors about it on a connection of its
        // own after putting Xlib's handler back, which ends the process with an X error; the
        // video is left to end with the process instead.
        if (videoStarted_ && !lost_window::Lost()) {
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
            lost_window::Forget();
        }
    }

    bool Open(const std::string& title, std::string* error) {
        ChooseVisibleDrivers();
        // SDL's own handlers would turn the signals into a close of the window, which a program
        // whose display is gone never sees.
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            if (error) {
                *error = std::string("SDL could not start its video: ") + SDL_GetError();
            }
            return false;
        }
        videoStarted_ = true;
        if (ShowsNothing()) {
            if (error) {
                *error = "there is no display to show it on";
            }
            return false;
        }
        SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
        if (!CreateWindow(title, error)) {
            return false;
        }
        renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED);
        if (renderer_ && RastersOnTheCpu(renderer_)) {
            // An OpenGL that draws on the CPU (Mesa's llvmpipe, as on a virtual X server) is no
            // faster than SDL's own software renderer, and its rasterizer threads crash writing
            // to a window another client has just destroyed. The window is made again, as a
            // window OpenGL has claimed cannot take a plain framebuffer.
            SDL_DestroyRenderer(renderer_);
            renderer_ = nullptr;
            SDL_DestroyWindow(window_);
            window_ = nullptr;
            if (!CreateWindow(title, error)) {
                return false;
            }
        }
        if (!renderer_) {
            // SDL's software renderer draws into the window's surface, and SDL would back that
            // surface with a texture of its first accelerated renderer: the same OpenGL again,
            // drawing every frame on the CPU. The surface is put on the screen directly instead.
            SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
            renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
        }
        if (!renderer_) {
            if (error) {
                *error = std::string("SDL could not create a renderer: ") + SDL_GetError();
            }
            return false;
        }
        lost_window::Watch(window_);
        CatchEndSignals();
        SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
        // Files dropped on the window are the program's to open; dropped text is nothing here.
        SDL_EventState(SDL_DROPFILE, SDL_ENABLE);
        SDL_EventState(SDL_DROPTEXT, SDL_DISABLE);
        SDL_StartTextInput();
        return true;
    }

    void SetOwnPointer(bool own) override {
        ownPointer_ = own;
        UpdatePointer();
    }

    void AwaitDismissal(const RenderFn& render) override {
        if (!stay_ || quit_ || lost_window::Lost() || endSignal != 0) {
            return;
        }
        // Keys already typed were meant for the program, not as the answer to this.
        InputEvent e;
        while (PollEvent(e)) {
        }
        SDL_SetWindowTitle(window_, (title_ + " (ended: press a key)").c_str());
        uint64_t generation = 1;
        while (!quit_) {
            AwaitInput(render, generation, MonotonicMicros() + kDismissalWaitMicros);
            bool dismissed = false;
            while (PollEvent(e)) {
                dismissed = dismissed || e.type == InputEvent::Type::KeyDown ||
                            e.type == InputEvent::Type::Quit;
            }
            if (dismissed) {
                break;
            }
        }
        SDL_SetWindowTitle(window_, title_.c_str());
    }

    void ProgramEnded(const RenderFn& render) override {
        Present(render, kUntracked);
        KeepPlace();
        // The program's exit chain has run: what it leaves behind is in order. Nothing more
        // may touch a display that is gone, and a signal's status is the signal's.
        if (lost_window::Gone() || endSignal != 0) {
            std::fflush(nullptr);
            std::_Exit(lost_window::Gone() ? kExitDisplayGone : 128 + endSignal);
        }
    }

    bool QuitRequested() const override { return quit_; }

protected:
    void Pump() override {
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
            Handle(e);
        }
        if (lost_window::Gone() && !toldGone_) {
            toldGone_ = true;
            std::fprintf(stderr, "%s: the display went away; the program ends.\n", title_.c_str());
            std::fflush(stderr);
        }
        if (lost_window::Lost() || endSignal != 0) {
            OnQuit();
        }
        // A printable key whose text never came (an input method swallowed it) still counts.
        FlushPendingKey();
    }

    // For a while after the window was sized or shown it is drawn again at every settle step.
    void SleepOnHost(uint64_t micros) override {
        if (MonotonicMicros() < settleUntil_) {
            micros = std::min(micros, kSettleStepMicros);
            windowDirty_ = true;
        }
        const int millis = static_cast<int>(std::min<uint64_t>(micros / 1000, 1u << 30));
        if (millis == 0) {
            // SDL counts in milliseconds; the last part of a retrace is slept precisely.
            SleepMicros(micros);
            return;
        }
        SDL_Event e;
        if (SDL_WaitEventTimeout(&e, millis)) {
            Handle(e);
        }
    }

    // Nothing is drawn where nobody can see it; the window is drawn again once shown.
    bool CanShow() const override {
        return !lost_window::Lost() &&
               (!shown_ ||
                (SDL_GetWindowFlags(window_) & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN)) == 0);
    }

    bool DisplayNeedsDrawing() override { return windowDirty_; }

    void Draw(const Frame& frame, ChangedRows changed, bool cursorLit) override {
        if (!shown_) {
            FitWindowToFirstFrame(frame);
        }
        windowDirty_ = false;
        int outW = 0, outH = 0;
        SDL_GetRendererOutputSize(renderer_, &outW, &outH);
        const Placement p = PlacePicture(frame, squarePixels_, scale_, outW, outH);
        const Frame* picture = &frame;
        const bool unscaled = p.w == frame.width && p.h == frame.height;
        if (!changed.Empty()) {
            scaledValid_ = false;
        }
        if (!unscaled) {
            if (!scaledValid_ || scaled_.width != p.w || scaled_.height != p.h) {
                ScaleFrame(frame, p.w, p.h, scaled_);
                scaledValid_ = true;
                changed = {0, p.h};
            }
            picture = &scaled_;
        }
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
        if (Upload(*picture, unscaled, changed)) {
            // Only the bars around the picture are cleared: the picture covers the rest, and a
            // full-screen window would otherwise be filled twice at every cursor blink.
            const SDL_Rect bars[] = {
                {0, 0, outW, p.y},
                {0, p.y + p.h, outW, outH - p.y - p.h},
                {0, p.y, p.x, p.h},
                {p.x + p.w, p.y, outW - p.x - p.w, p.h},
            };
            for (const SDL_Rect& bar : bars) {
                if (bar.w > 0 && bar.h > 0) {
                    SDL_RenderFillRect(renderer_, &bar);
                }
            }
            SDL_Rect dst{p.x, p.y, p.w, p.h};
            SDL_RenderCopy(renderer_, texture_, nullptr, &dst);
            if (cursorLit) {
                // The cursor's cell edges, mapped as the picture's pixels are.
                const TextCursor& c = frame.cursor;
                const auto along = [](int v, int size, int out) {
                    return static_cast<int>(static_cast<int64_t>(v) * out / std::max(size, 1));
                };
                const int x0 = along(c.x, frame.width, p.w),
                          x1 = along(c.x + c.w, frame.width, p.w);
                const int y0 = along(c.y, frame.height, p.h);
                const int y1 = along(c.y + c.h, frame.height, p.h);
                SDL_Rect bar{p.x + x0, p.y + y0, std::max(x1 - x0, 1), std::max(y1 - y0, 1)};
                SDL_SetRenderDrawColor(renderer_, c.rgb[0], c.rgb[1], c.rgb[2], 255);
                SDL_RenderFillRect(renderer_, &bar);
            }
        } else {
            SDL_RenderClear(renderer_);
        }
        SDL_RenderPresent(renderer_);
        // The window may sleep for long now: what was drawn must not wait in Xlib's queue.
        lost_window::Settle();
        UpdatePointer();
    }

private:
    bool CreateWindow(const std::string& title, std::string* error) {
        window_ = SDL_CreateWindow(
            title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kFallbackWidth,
            kFallbackHeight, SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN | SDL_WINDOW_ALLOW_HIGHDPI);
        if (!window_ && error) {
            *error = std::string("SDL could not create the window: ") + SDL_GetError();
        }
        return window_ != nullptr;
    }

    // Whether the renderer draws through an OpenGL whose rasterizer is software. SDL's OpenGL
    // renderers leave their context current once made, so the GL_RENDERER string can be read.
    static bool RastersOnTheCpu(SDL_Renderer* renderer) {
        SDL_RendererInfo info;
        if (SDL_GetRendererInfo(renderer, &info) != 0 || !info.name) {
            return false;
        }
        if (SDL_strncasecmp(info.name, "opengl", 6) != 0) {
            return false;
        }
        using GetStringFn = const unsigned char* (*)(unsigned int);
        auto getString = reinterpret_cast<GetStringFn>(SDL_GL_GetProcAddress("glGetString"));
        if (!getString) {
            return false;
        }
        constexpr unsigned int kGlRenderer = 0x1F01;
        const auto* name = reinterpret_cast<const char*>(getString(kGlRenderer));
        if (!name) {
            return false;
        }
        for (const char* software : kSoftwareRasterizers) {
            if (SDL_strcasestr(name, software)) {
                return true;
            }
        }
        return false;
    }

    static bool DriverAskedFor() {
        const char* asked = SDL_getenv("SDL_VIDEODRIVER");
        return asked && *asked;
    }

    static bool Invisible(const char* driver) {
        for (const char* invisible : kInvisibleDrivers) {
            if (SDL_strcasecmp(driver, invisible) == 0) {
                return true;
            }
        }
        return false;
    }

    // Without a display SDL quietly falls back to a driver that draws where nobody can see and
    // types nothing, and the program would wait for keys for ever; on the way its Wayland probe
    // prints to standard error when no Wayland session can be reached. So only drivers that can
    // put a window before a person are tried, unless one was asked for by name (tests do).
    static void ChooseVisibleDrivers() {
        if (DriverAskedFor()) {
            return;
        }
        const char* runtimeDir = SDL_getenv("XDG_RUNTIME_DIR");
        const char* waylandDisplay = SDL_getenv("WAYLAND_DISPLAY");
        const bool waylandReachable =
            (runtimeDir && *runtimeDir) || (waylandDisplay && waylandDisplay[0] == '/');
        std::string drivers;
        for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
            const char* name = SDL_GetVideoDriver(i);
            if (!name || Invisible(name)) {
                continue;
            }
            if (!waylandReachable && SDL_strcasecmp(name, "wayland") == 0) {
                continue;
            }
            if (!drivers.empty()) {
                drivers += ',';
            }
            drivers += name;
        }
        if (!drivers.empty()) {
            SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
        }
    }

    static bool ShowsNothing() {
        if (DriverAskedFor()) {
            return false;
        }
        const char* driver = SDL_GetCurrentVideoDriver();
        return !driver || Invisible(driver);
    }

    void Unsettled() { settleUntil_ = MonotonicMicros() + kSettleMicros; }

    void PushKey(InputEvent::Type type, Key key, char ch, uint8_t mods) {
        InputEvent ev;
        ev.type = type;
        ev.key = key;
        ev.ch = ch;
        ev.mods = mods;
        Push(std::move(ev));
    }

    void FlushPendingKey() {
        if (!pending_) {
            return;
        }
        pending_ = false;
        typed_[pendingScancode_] = pendingCh_;
        PushKey(InputEvent::Type::KeyDown, Key::Char, pendingCh_, pendingMods_);
    }

    void Handle(const SDL_Event& e) {
        switch (e.type) {
            case SDL_QUIT:
                OnQuit();
                break;
            case SDL_WINDOWEVENT:
                if (e.window.event == SDL_WINDOWEVENT_CLOSE) {
                    OnQuit();
                } else if (e.window.event == SDL_WINDOWEVENT_LEAVE) {
                    TellPointerInside(false);
                } else if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST ||
                           e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
                    TellFocus(e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED);
                } else if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
                           e.window.event == SDL_WINDOWEVENT_EXPOSED ||
                           e.window.event == SDL_WINDOWEVENT_SHOWN ||
                           e.window.event == SDL_WINDOWEVENT_RESTORED) {
                    // Shown again at the next chance, from the frame already rendered.
                    windowDirty_ = true;
                    Unsettled();
                }
                break;
            case SDL_RENDER_TARGETS_RESET:
            case SDL_RENDER_DEVICE_RESET:
                // Textures may have lost what they held: the next drawing writes all of it.
                textureHoldsFrame_ = false;
                Invalidate();
                break;
            case SDL_SYSWMEVENT:
                lost_window::Notice(e.syswm.msg);
                break;
            case SDL_DROPFILE:
            case SDL_DROPTEXT:
                // SDL hands over the text it allocated: it is ours to free, whatever it is.
                if (e.drop.file) {
                    if (e.type == SDL_DROPFILE && e.drop.file[0] != '\0') {
                        InputEvent ev;
                        ev.type = InputEvent::Type::FileDropped;
                        ev.path = e.drop.file;
                        Push(std::move(ev));
                    }
                    SDL_free(e.drop.file);
                }
                break;
            case SDL_KEYDOWN:
                OnKeyDown(e.key);
                break;
            case SDL_KEYUP:
                OnKeyUp(e.key);
                break;
            case SDL_TEXTINPUT:
                OnText(e.text);
                break;
            case SDL_MOUSEMOTION:
                PushMouse(InputEvent::Type::MouseMove, e.motion.x, e.motion.y, 0);
                break;
            case SDL_MOUSEWHEEL: {
                int notches = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y;
                if (notches != 0 && pointerKnown_) {
                    PushMouse(InputEvent::Type::MouseWheel, pointerX_, pointerY_, 0, notches);
                }
                break;
            }
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP: {
                int button = MouseButton(e.button.button);
                if (button == 0) {
                    break;
                }
                PushMouse(e.type == SDL_MOUSEBUTTONDOWN ? InputEvent::Type::MouseDown
                                                        : InputEvent::Type::MouseUp,
                          e.button.x, e.button.y, button);
                break;
            }
            default:
                break;
        }
    }

    void OnQuit() {
        if (quit_) {
            return;
        }
        quit_ = true;
        InputEvent ev;
        ev.type = InputEvent::Type::Quit;
        Push(std::move(ev));
    }

    void OnKeyDown(const SDL_KeyboardEvent& k) {
        FlushPendingKey();
        uint8_t mods = Modifiers(k.keysym.mod);
        // Alt+Enter and F11 are the window's own: the program never hears of them, nor of the
        // Alt that was held for them (its release alone would work a Windows menu bar).
        const bool enter = k.keysym.sym == SDLK_RETURN || k.keysym.sym == SDLK_KP_ENTER;
        if ((enter && (mods & ModAlt)) || k.keysym.sym == SDLK_F11) {
            if (!k.repeat) {
                ToggleFullscreen();
            }
            taken_.insert(k.keysym.scancode);
            altTaken_ = altTaken_ || (mods & ModAlt) != 0;
            return;
        }
        if (k.keysym.sym == SDLK_LALT || k.keysym.sym == SDLK_RALT) {
            if (!k.repeat) {
                PushKey(InputEvent::Type::KeyDown, Key::Alt, 0, mods);
            }
            return;
        }
        if (const KeyMapping* special = SpecialKey(k.keysym.sym)) {
            PushKey(InputEvent::Type::KeyDown, special->key, special->ch, mods);
            return;
        }
        char ch = KeyChar(k.keysym.sym, mods);
        if (ch == 0) {
            return;  // shift, caps lock and other keys that type nothing
        }
        pendingScancode_ = k.keysym.scancode;
        pendingCh_ = ch;
        pendingMods_ = mods;
        pending_ = true;
        // With ctrl or alt held the system types no text; the key mapping is the character.
        if (mods & (ModCtrl | ModAlt)) {
            FlushPendingKey();
        }
    }

    void OnText(const SDL_TextInputEvent& t) {
        if (!pending_) {
            return;  // text from a key already delivered (space) or an input method
        }
        unsigned char c = static_cast<unsigned char>(t.text[0]);
        if (c >= 0x20 && c <= 0x7E && t.text[1] == '\0') {
            pendingCh_ = static_cast<char>(c);
        }
        FlushPendingKey();
    }

    void OnKeyUp(const SDL_KeyboardEvent& k) {
        FlushPendingKey();
        uint8_t mods = Modifiers(k.keysym.mod);
        if (taken_.erase(k.keysym.scancode) != 0) {
            return;
        }
        if (k.keysym.sym == SDLK_LALT || k.keysym.sym == SDLK_RALT) {
            if (altTaken_) {
                altTaken_ = false;
                return;
            }
            PushKey(InputEvent::Type::KeyUp, Key::Alt, 0, mods);
            return;
        }
        if (const KeyMapping* special = SpecialKey(k.keysym.sym)) {
            PushKey(InputEvent::Type::KeyUp, special->key, special->ch, mods);
            return;
        }
        auto it = typed_.find(k.keysym.scancode);
        if (it == typed_.end()) {
            return;
        }
        PushKey(InputEvent::Type::KeyUp, Key::Char, it->second, mods);
        typed_.erase(it);
    }

    // Window coordinates are in points; the picture's rectangle is in output pixels.
    void ToOutput(int wx, int wy, int64_t& px, int64_t& py) const {
        int winW = 1, winH = 1, outW = 1, outH = 1;
        SDL_GetWindowSize(window_, &winW, &winH);
        SDL_GetRendererOutputSize(renderer_, &outW, &outH);
        px = static_cast<int64_t>(wx) * outW / std::max(winW, 1);
        py = static_cast<int64_t>(wy) * outH / std::max(winH, 1);
    }

    Placement CurrentPlacement() const {
        int outW = 0, outH = 0;
        SDL_GetRendererOutputSize(renderer_, &outW, &outH);
        return PlacePicture(Picture(), squarePixels_, scale_, outW, outH);
    }

    // The host's pointer is hidden over the picture of a desktop that draws its own.
    void UpdatePointer() {
        bool hide = false;
        if (ownPointer_ && pointerKnown_ && Picture().width > 0 && Picture().height > 0) {
            int64_t px = 0, py = 0;
            ToOutput(pointerX_, pointerY_, px, py);
            const Placement r = CurrentPlacement();
            hide = px >= r.x && px < r.x + r.w && py >= r.y && py < r.y + r.h;
        }
        if (hide != pointerHidden_) {
            pointerHidden_ = hide;
            SDL_ShowCursor(hide ? SDL_DISABLE : SDL_ENABLE);
        }
    }

    void PushMouse(InputEvent::Type type, int wx, int wy, int button, int wheel = 0) {
        pointerKnown_ = true;
        pointerX_ = wx;
        pointerY_ = wy;
        UpdatePointer();
        if (Picture().width <= 0 || Picture().height <= 0) {
            return;
        }
        int64_t px = 0, py = 0;
        ToOutput(wx, wy, px, py);
        const Placement r = CurrentPlacement();
        const bool inside = px >= r.x && px < r.x + r.w && py >= r.y && py < r.y + r.h;
        // Coming in, the program hears of it before the move that brought the pointer there;
        // going out, after the move held to the picture's edge.
        if (inside) {
            TellPointerInside(true);
        }
        int64_t fx = (px - r.x) * Picture().width / std::max(r.w, 1);
        int64_t fy = (py - r.y) * Picture().height / std::max(r.h, 1);
        InputEvent ev;
        ev.type = type;
        ev.x = static_cast<int>(std::clamp<int64_t>(fx, 0, Picture().width - 1));
        ev.y = static_cast<int>(std::clamp<int64_t>(fy, 0, Picture().height - 1));
        ev.button = button;
        ev.wheel = wheel;
        ev.mods = Modifiers(static_cast<Uint16>(SDL_GetModState()));
        Push(std::move(ev));
        if (!inside) {
            TellPointerInside(false);
        }
    }

    // The first picture decides the window's size: the largest whole multiple of its display
    // size that fits comfortably on the desktop, so pixels stay sharp.
    void FitWindowToFirstFrame(const Frame& frame) {
        if (const std::optional<WindowRect> kept = RememberedPlace()) {
            SDL_SetWindowSize(window_, kept->w, kept->h);
            SDL_SetWindowPosition(window_, kept->x, kept->y);
        } else {
            FitToDesktop(frame);
        }
        SDL_ShowWindow(window_);
        shown_ = true;
        Unsettled();
        if (startFullscreen_) {
            ToggleFullscreen();
        }
    }

    void FitToDesktop(const Frame& frame) {
        int dw = 1, dh = 1;
        DisplaySize(frame, squarePixels_, dw, dh);
        dw = std::max(dw, 1);
        dh = std::max(dh, 1);
        SDL_DisplayMode desktop;
        int scale = 1;
        if (SDL_GetDesktopDisplayMode(SDL_GetWindowDisplayIndex(window_), &desktop) == 0) {
            int byW = desktop.w * kDesktopShareNum / kDesktopShareDen / dw;
            int byH = desktop.h * kDesktopShareNum / kDesktopShareDen / dh;
            scale = std::max(1, std::min(byW, byH));
        }
        SDL_SetWindowSize(window_, dw * scale, dh * scale);
        SDL_SetWindowPosition(window_, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
    }

    bool Fullscreen() const {
        return (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    }

    // Full screen on the desktop's own mode, and back to the window as it was.
    void ToggleFullscreen() {
        if (!window_ || lost_window::Lost()) {
            return;
        }
        if (Fullscreen()) {
            SDL_SetWindowFullscreen(window_, 0);
            if (windowed_.w > 0) {
                SDL_SetWindowSize(window_, windowed_.w, windowed_.h);
                SDL_SetWindowPosition(window_, windowed_.x, windowed_.y);
            }
        } else {
            windowed_ = WindowPlace();
            SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP);
        }
        windowDirty_ = true;
        Unsettled();
    }

    WindowRect WindowPlace() const {
        WindowRect r;
        SDL_GetWindowPosition(window_, &r.x, &r.y);
        SDL_GetWindowSize(window_, &r.w, &r.h);
        return r;
    }

    // The place kept from an earlier run, when the desktop still holds it whole.
    std::optional<WindowRect> RememberedPlace() const {
        if (statePath_.empty()) {
            return std::nullopt;
        }
        const std::optional<WindowRect> kept = LoadWindowState(statePath_);
        if (!kept) {
            return std::nullopt;
        }
        for (int i = 0; i < SDL_GetNumVideoDisplays(); ++i) {
            SDL_Rect b;
            if (SDL_GetDisplayUsableBounds(i, &b) != 0 && SDL_GetDisplayBounds(i, &b) != 0) {
                continue;
            }
            if (kept->x >= b.x && kept->y >= b.y && kept->x + kept->w <= b.x + b.w &&
                kept->y + kept->h <= b.y + b.h) {
                return kept;
            }
        }
        return std::nullopt;
    }

    // The window's place as it was last a window (not full screen), for the next run. Nothing
    // is kept of a window never shown or already gone.
    void KeepPlace() {
        if (!window_ || !shown_ || lost_window::Lost() || statePath_.empty()) {
            return;
        }
        const WindowRect r = Fullscreen() ? windowed_ : WindowPlace();
        if (r.w > 0 && r.h > 0) {
            SaveWindowState(statePath_, r);
        }
    }

    // The texture keeps four bytes a pixel, the layout of the window's own pixels, so drawing it
    // is a plain copy. When it already holds the unscaled picture, only the rows that changed
    // since are written: a blinking caret changes a few rows of the screen.
    bool Upload(const Frame& picture, bool unscaled, ChangedRows changed) {
        if (!texture_ || textureW_ != picture.width || textureH_ != picture.height) {
            if (texture_) {
                SDL_DestroyTexture(texture_);
            }
            texture_ =
                SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                                  picture.width, picture.height);
            textureHoldsFrame_ = false;
            if (!texture_) {
                return false;
            }
            textureW_ = picture.width;
            textureH_ = picture.height;
        }
        // A texture that holds the picture drawn last, at this scale, takes only its changes.
        int top = 0, bottom = picture.height;
        if (textureHoldsFrame_ && textureUnscaled_ == unscaled) {
            top = std::max(changed.top, 0);
            bottom = std::min(changed.bottom, picture.height);
        }
        textureHoldsFrame_ = false;
        if (top < bottom) {
            SDL_Rect rows{0, top, picture.width, bottom - top};
            void* pixels = nullptr;
            int pitch = 0;
            if (SDL_LockTexture(texture_, &rows, &pixels, &pitch) != 0) {
                return false;
            }
            const size_t rowBytes = static_cast<size_t>(picture.width) * 3;
            for (int y = top; y < bottom; ++y) {
                const uint8_t* from = picture.rgb.data() + static_cast<size_t>(y) * rowBytes;
                auto* to = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(pixels) +
                                                       static_cast<size_t>(y - top) * pitch);
                for (int x = 0; x < picture.width; ++x, from += 3) {
                    to[x] = (uint32_t{from[0]} << 16) | (uint32_t{from[1]} << 8) | from[2];
                }
            }
            SDL_UnlockTexture(texture_);
        }
        textureHoldsFrame_ = true;
        textureUnscaled_ = unscaled;
        return true;
    }

    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    int textureW_ = 0;
    int textureH_ = 0;
    // Whether the texture holds the picture drawn last, and whether unscaled or as scaled_.
    bool textureHoldsFrame_ = false;
    bool textureUnscaled_ = false;
    bool videoStarted_ = false;
    bool shown_ = false;
    bool quit_ = false;
    std::string title_;
    bool toldGone_ = false;
    bool squarePixels_ = false;
    Scale scale_ = Scale::Sharp;
    bool stay_ = true;
    bool startFullscreen_ = false;
    // Where the window's place is kept between runs (empty: nowhere), and its place before it
    // went full screen.
    std::string statePath_;
    WindowRect windowed_;
    // Keys the window took for itself, whose release the program must not see either.
    std::unordered_set<int> taken_;
    bool altTaken_ = false;
    // The picture as scaled for the window.
    Frame scaled_;
    bool scaledValid_ = false;
    // The window needs drawing again from the picture it has.
    bool windowDirty_ = false;
    uint64_t settleUntil_ = 0;
    // The host pointer over the window, for a desktop that draws its own.
    bool ownPointer_ = false;
    bool pointerKnown_ = false;
    bool pointerHidden_ = false;
    int pointerX_ = 0;
    int pointerY_ = 0;
    // A printable key waits for the text the system makes of it (layout, dead keys).
    bool pending_ = false;
    SDL_Scancode pendingScancode_ = SDL_SCANCODE_UNKNOWN;
    char pendingCh_ = 0;
    uint8_t pendingMods_ = ModNone;
    // The character each held key typed, so its release reports the same one.
    std::unordered_map<int, char> typed_;
};

}  // namespace

std::unique_ptr<Presenter> CreateWindowPresenter(const std::string& title, const Settings& settings,
                                                 std::string* error) {
    auto presenter = std::make_unique<WindowPresenter>(title, settings);
    if (!presenter->Open(title, error)) {
        return nullptr;
    }
    return presenter;
}

std::unique_ptr<Presenter> CreateWindowPresenter(const std::string& title, std::string* error) {
    return CreateWindowPresenter(title, Settings{}, error);
}

}  // namespace host
