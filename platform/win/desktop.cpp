// The desktop: the screen's pixels, the presenter that shows them, the input of the real
// computer (or the key script) turned into window messages, and the message queue.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <deque>

#include "platform/host/presenter.h"
#include "platform/host/settings.h"
#include "platform/win/internal.h"
#include "platform/win/owl.h"
#include "platform/win/windows.h"

namespace win {
namespace detail {

// Headless without a key script every wait is answered with Enter; a program whose windows
// do not react to that would wait for ever, so its run ends after this many waits in a row
// in which no window came or went.
constexpr int kMaxIdleWaitsWithoutScript = 20;
// Virtual time of a headless wait.
constexpr DWORD kTicksPerIdleWait = 100;
// TheDesktop clamps both configured sides to this range: 20 becomes 64 and 10000 becomes 8192. The
// upper bound also keeps every on-screen coordinate well inside the int16_t that mouse positions
// are cast to.
constexpr int kMinScreenSide = 64;
constexpr int kMaxScreenSide = 8192;

// The one shared state of input, queue and screen, reached through TheDesktop. Host events change
// it in TranslateInput, PostMsg fills the queue and GetMessage empties it. The flags quit and
// ending are separate: the first is the program's own wish, the second the host's or the idle
// limit's.
struct Desktop {
    bool ready = false;
    Surface screen;
    std::unique_ptr<host::Presenter> presenter;
    bool haveScript = false;
    std::deque<MSG> queue;
    // Set by PostQuitMessage and left set until EndProgram or ResetDesktop, so nested message
    // loops all get to see it.
    bool quit = false;
    // Once set, WaitForInputAndTranslate returns false at once, which gets the drag and tracking
    // loops out.
    bool ending = false;
    int idleWaits = 0;
    // Not owned. It points at a tracker on the stack of the function running the loop, so that
    // function must clear it before it returns.
    InputHook* hook = nullptr;
    POINT mouse;
    // Until the first mouse event the pointer's place is only a guess at the middle of the screen,
    // and RenderDesktop leaves an ordinary cursor out.
    bool mouseSeen = false;
    bool lbutton = false;
    // Modifiers of the last key press; any key release sets them to zero.
    uint8_t mods = 0;
    DWORD virtualTicks = 0;
    // Holds the pixels CaptureDesktop hands out by pointer, so they outlive that call.
    std::vector<uint8_t> rgb;
};

Desktop& TheDesktop() {
    static Desktop d;
    if (!d.ready) {
        // Set before the setup, so that a call that comes back here during it gets the desktop
        // instead of starting the setup again.
        d.ready = true;
        const host::Settings& s = host::GetSettings();
        int w = std::clamp(s.screenWidth, kMinScreenSide, kMaxScreenSide);
        int h = std::clamp(s.screenHeight, kMinScreenSide, kMaxScreenSide);
        d.screen.Resize(w, h, colors::kDesktop);
        d.mouse.x = static_cast<int16_t>(w / 2);
        d.mouse.y = static_cast<int16_t>(h / 2);
        RegisterSystemClasses();
    }
    return d;
}

Surface& Screen() { return TheDesktop().screen; }
int ScreenWidth() { return TheDesktop().screen.width; }
int ScreenHeight() { return TheDesktop().screen.height; }
POINT MousePos() { return TheDesktop().mouse; }
bool RunEnding() { return TheDesktop().ending; }
// Restarts the count that WaitForInputAndTranslate checks against kMaxIdleWaitsWithoutScript.
void NoteProgress() { TheDesktop().idleWaits = 0; }
void SetInputHook(InputHook* hook) { TheDesktop().hook = hook; }

namespace {

// Made on first use rather than with the desktop, because the title comes from the application
// object if there is one by then. A presenter installed by UsePresenter is kept, together with the
// script flag given there.
host::Presenter& ThePresenter() {
    Desktop& d = TheDesktop();
    if (!d.presenter) {
        TApplication* app = TApplication::Current();
        d.presenter = host::CreatePresenter(host::GetSettings(), app ? app->Name : "Lookit");
        d.haveScript = host::GetSettings().keys.has_value();
    }
    return *d.presenter;
}

// The callback captures nothing and composes a new picture at each call, so the presenter can show
// changes made while it is waiting.
host::RenderFn Renderer() {
    return [](host::Frame& frame) {
        std::vector<uint8_t> rgb;
        int w = 0, h = 0;
        RenderDesktop(rgb, w, h);
        frame.width = w;
        frame.height = h;
        frame.rgb = std::move(rgb);
    };
}

// Letters and digits have their upper-case character as virtual key code, so 'a' and 'A' both give
// 0x41. The case of the letter survives only in the character message.
UINT VirtualKeyOf(const host::InputEvent& ev) {
    using host::Key;
    switch (ev.key) {
        case Key::Char: {
            unsigned char c = static_cast<unsigned char>(ev.ch);
            if (std::isalnum(c)) {
                return static_cast<UINT>(std::toupper(c));
            }
            return 0xBA;  // an OEM key; programs look at its WM_CHAR
        }
        case Key::Enter:
            return VK_RETURN;
        case Key::Esc:
            return VK_ESCAPE;
        case Key::Tab:
            return VK_TAB;
        case Key::Space:
            return VK_SPACE;
        case Key::Backspace:
            return VK_BACK;
        case Key::Up:
            return VK_UP;
        case Key::Down:
            return VK_DOWN;
        case Key::Left:
            return VK_LEFT;
        case Key::Right:
            return VK_RIGHT;
        case Key::Home:
            return VK_HOME;
        case Key::End:
            return VK_END;
        case Key::PgUp:
            return VK_PRIOR;
        case Key::PgDn:
            return VK_NEXT;
        case Key::Insert:
            return VK_INSERT;
        case Key::Delete:
            return VK_DELETE;
        default:
            if (ev.key >= Key::F1 && ev.key <= Key::F12) {
                // Relies on F1 to F12 being consecutive in both enumerations: F3 gives VK_F1 + 2.
                return static_cast<UINT>(VK_F1 +
                                         (static_cast<int>(ev.key) - static_cast<int>(Key::F1)));
            }
            return 0;
    }
}

// The space bar has a key value of its own, so its character is supplied here. A zero result makes
// TranslateKey post no character message.
char CharOf(const host::InputEvent& ev) {
    if (ev.key == host::Key::Space) {
        return ' ';
    }
    return ev.ch;
}

// Bit 29 of a key message's lParam: Alt is held down.
constexpr LPARAM kAltContext = 0x20000000;
// Bits 30 and 31 of lParam: the key was down before and is now being released.
constexpr LPARAM kKeyUpBits = static_cast<LPARAM>(0xC0000000u);

// Posts the key message and, for a press that yields a character, the character message right
// behind it. That is why TranslateMessage has nothing to add. The focus window gets them, or the
// active window when nothing has the focus; with neither, the key is dropped.
void TranslateKey(const host::InputEvent& ev) {
    HWND target = GetFocus();
    if (!target) {
        target = ActiveWindow();
    }
    if (!target) {
        return;
    }
    UINT vk = VirtualKeyOf(ev);
    bool alt = (ev.mods & host::ModAlt) != 0;
    bool ctrl = (ev.mods & host::ModCtrl) != 0;
    // The low word is the repeat count, one press for each event.
    LPARAM lp = 1 | (alt ? kAltContext : 0);
    // F10 is a system key with or without Alt: it works the menu bar.
    const bool sys = alt || vk == VK_F10;
    if (ev.type == host::InputEvent::Type::KeyUp) {
        PostMsg(target, sys ? WM_SYSKEYUP : WM_KEYUP, static_cast<WPARAM>(vk), lp | kKeyUpBits);
        return;
    }
    PostMsg(target, sys ? WM_SYSKEYDOWN : WM_KEYDOWN, static_cast<WPARAM>(vk), lp);
    char ch = CharOf(ev);
    if (!ch) {
        return;
    }
    // Tested before Ctrl, so with both keys held the letter goes out unchanged as WM_SYSCHAR, the
    // message DialogKey matches against mnemonics.
    if (alt) {
        PostMsg(target, WM_SYSCHAR, static_cast<WPARAM>(static_cast<unsigned char>(ch)), lp);
        return;
    }
    // Ctrl with a letter gives the control character: 'c' becomes 'C' (0x43), and 0x43 & 0x1F is
    // 3.
    if (ctrl && std::isalpha(static_cast<unsigned char>(ch))) {
        ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)) & 0x1F);
    }
    PostMsg(target, WM_CHAR, static_cast<WPARAM>(static_cast<unsigned char>(ch)), lp);
}

// Goes through int16_t so that negative coordinates survive: -5 is packed as 0xFFFB and reads back
// as -5 when taken as signed. A window with the capture gets such points when the mouse is left of
// or above its client area.
LPARAM PointParam(int x, int y) {
    return MAKELPARAM(static_cast<WORD>(static_cast<int16_t>(x)),
                      static_cast<WORD>(static_cast<int16_t>(y)));
}

// Moves a top-level window by its caption while the button is held.
struct CaptionDrag : InputHook {
    bool Finished() const override { return done; }
    // Kept as a handle and looked up again on release, since the window can be destroyed while the
    // drag loop runs.
    HWND hwnd = 0;
    int startX = 0, startY = 0;
    Box startBox;
    bool done = false;
    void OnInput(const host::InputEvent& ev) override {
        if (ev.type == host::InputEvent::Type::MouseUp) {
            done = true;
            Window* w = FindWindow(hwnd);
            // A release at the very point of the press is a plain click and moves nothing.
            // Otherwise the window shifts by the mouse's whole travel: grabbed at (100,50) and
            // released at (130,45), a box at (80,40) goes to (110,35) with its size unchanged.
            if (w && (ev.x != startX || ev.y != startY)) {
                MoveWindow(hwnd, startBox.l + ev.x - startX, startBox.t + ev.y - startY,
                           startBox.W(), startBox.H(), TRUE);
            }
        } else if (ev.type == host::InputEvent::Type::Quit) {
            done = true;
        }
    }
};

// Sizes a window by its border while the button is held: the edges near the point grabbed
// follow the mouse (a corner moves two).
struct BorderDrag : InputHook {
    bool Finished() const override { return done; }
    HWND hwnd = 0;
    int startX = 0, startY = 0;
    Box startBox;
    // Chosen once, when the button goes down; one horizontal and one vertical flag together make a
    // corner.
    bool left = false, right = false, top = false, bottom = false;
    bool done = false;
    void OnInput(const host::InputEvent& ev) override {
        if (ev.type != host::InputEvent::Type::MouseUp && ev.type != host::InputEvent::Type::Quit) {
            return;
        }
        done = true;
        if (ev.type == host::InputEvent::Type::Quit) {
            return;
        }
        // Measured from the point of the press and applied to the box of that moment, in one step
        // on release.
        int dx = ev.x - startX, dy = ev.y - startY;
        Box b = startBox;
        if (left) {
            b.l += dx;
        }
        if (right) {
            b.r += dx;
        }
        if (top) {
            b.t += dy;
        }
        if (bottom) {
            b.b += dy;
        }
        // Below the minimum size the dragged edge gives way and the opposite one stays put. With a
        // minimum of 100, dragging the left edge of a box from 50 to 200 by 120 puts it at 170,
        // which is then pulled back to 100.
        int minW = GetSystemMetrics(SM_CXMIN), minH = GetSystemMetrics(SM_CYMIN);
        if (b.W() < minW) {
            if (left) {
                b.l = b.r - minW;
            } else {
                b.r = b.l + minW;
            }
        }
        if (b.H() < minH) {
            if (top) {
                b.t = b.b - minH;
            } else {
                b.b = b.t + minH;
            }
        }
        if (FindWindow(hwnd)) {
            MoveWindow(hwnd, b.l, b.t, b.W(), b.H(), TRUE);
        }
    }
};

constexpr int kCornerGrab = 22;  // the notches in the sizing border mark the corners

constexpr int kKeyboardStep = 8;  // pixels an arrow key moves a window or one of its edges

// Move or Size from the system menu for a person without a mouse: arrows move the window, or,
// when sizing, the first arrow picks the edge that the following ones move. The window follows
// every step; Enter (or a click) keeps the result, Esc puts the window back.
struct KeyboardTrack : InputHook {
    bool Finished() const override { return done; }
    HWND hwnd = 0;
    bool sizing = false;
    // The box at the start, kept untouched for Esc, and the running one that each step changes.
    Box start, box;
    int edgeX = 0, edgeY = 0;  // -1 left or top edge, +1 right or bottom, 0 not picked yet
    bool done = false;
    // Ends the tracking if the window has gone, as no later step could have an effect.
    void Apply() {
        if (FindWindow(hwnd)) {
            MoveWindow(hwnd, box.l, box.t, box.W(), box.H(), TRUE);
        } else {
            done = true;
        }
    }
    void Step(int dx, int dy) {
        if (!sizing) {
            box = box.Offset(dx, dy);
            Apply();
            return;
        }
        // Each axis picks its edge separately, and the arrow that picks it moves nothing. When
        // sizing, Right, Right, Down, Down picks the right edge, moves it 8 pixels, picks the
        // bottom edge and moves that 8 pixels.
        if (dx && !edgeX) {
            edgeX = dx < 0 ? -1 : 1;
            return;
        }
        if (dy && !edgeY) {
            edgeY = dy < 0 ? -1 : 1;
            return;
        }
        // The clamps stop the moving edge at the minimum size and leave the other one alone. With
        // a minimum width of 100 and a right edge at 300, the left edge gets no further than 200.
        if (edgeX < 0) {
            box.l = std::min(box.l + dx, box.r - GetSystemMetrics(SM_CXMIN));
        }
        if (edgeX > 0) {
            box.r = std::max(box.r + dx, box.l + GetSystemMetrics(SM_CXMIN));
        }
        if (edgeY < 0) {
            box.t = std::min(box.t + dy, box.b - GetSystemMetrics(SM_CYMIN));
        }
        if (edgeY > 0) {
            box.b = std::max(box.b + dy, box.t + GetSystemMetrics(SM_CYMIN));
        }
        Apply();
    }
    void OnInput(const host::InputEvent& ev) override {
        using host::Key;
        // The window stays where the last step put it. The click itself is used up here and does
        // not reach the window under the mouse.
        if (ev.type == host::InputEvent::Type::Quit ||
            ev.type == host::InputEvent::Type::MouseDown) {
            done = true;
            return;
        }
        if (ev.type != host::InputEvent::Type::KeyDown) {
            return;
        }
        switch (ev.key) {
            case Key::Left:
                Step(-kKeyboardStep, 0);
                break;
            case Key::Right:
                Step(kKeyboardStep, 0);
                break;
            case Key::Up:
                Step(0, -kKeyboardStep);
                break;
            case Key::Down:
                Step(0, kKeyboardStep);
                break;
            case Key::Enter:
                done = true;
                break;
            case Key::Esc:
                // The window has followed every step, so cancelling must move it back explicitly.
                box = start;
                Apply();
                done = true;
                break;
            default:
                break;
        }
    }
};

// Settles a press in a fixed order: a window with the capture takes it outright; otherwise the
// window under the mouse must be enabled, its top-level window is activated, and only then does
// the part that was hit decide what happens.
void MouseButtonDown(const host::InputEvent& ev) {
    Desktop& d = TheDesktop();
    if (ev.button == 1) {
        d.lbutton = true;
    }
    // The capture comes before any hit test, so its window gets presses outside its own area too,
    // and nothing is activated.
    if (HWND cap = GetCapture()) {
        POINT p{static_cast<int16_t>(ev.x), static_cast<int16_t>(ev.y)};
        ScreenToClient(cap, &p);
        PostMsg(cap, ev.button == 1 ? WM_LBUTTONDOWN : WM_RBUTTONDOWN, MK_LBUTTON,
                PointParam(p.x, p.y));
        return;
    }
    HWND hit = WindowAtScreen(ev.x, ev.y);
    if (!hit) {
        return;
    }
    HWND top = TopLevelOf(hit);
    // Stops before the activation, so a click cannot bring forward a window that is disabled, such
    // as the owner that RunModalDialog has locked.
    if (!WindowEnabledChain(hit)) {
        MessageBeep(0);
        return;
    }
    if (top != ActiveWindow()) {
        ActivateWindow(top);
    }
    // Looked up only after the activation, so a window that has gone by then ends the click here.
    // Without a capture, a button other than the left one does no more than activate.
    Window* w = FindWindow(hit);
    if (!w || ev.button != 1) {
        return;
    }
    switch (HitTest(*w, ev.x, ev.y)) {
        case Hit::Client: {
            POINT p{static_cast<int16_t>(ev.x), static_cast<int16_t>(ev.y)};
            ScreenToClient(hit, &p);
            PostMsg(hit, WM_LBUTTONDOWN, MK_LBUTTON, PointParam(p.x, p.y));
            break;
        }
        case Hit::Menu:
            TrackMenuBarMouse(hit, ev.x, ev.y);
            break;
        case Hit::SysMenu:
            TrackSystemMenu(hit);
            break;
        case Hit::MinBox:
            PostMsg(hit, WM_SYSCOMMAND, SC_MINIMIZE, 0);
            break;
        case Hit::MaxBox:
            PostMsg(hit, WM_SYSCOMMAND, w->maximized ? SC_RESTORE : SC_MAXIMIZE, 0);
            break;
        case Hit::HScroll:
            HandleScrollBarClick(hit, true, ev.x, ev.y);
            break;
        case Hit::VScroll:
            HandleScrollBarClick(hit, false, ev.x, ev.y);
            break;
        case Hit::Frame: {
            // Only a top-level window with a sizing border in its normal state can be dragged to a
            // new size; on other frames the press does nothing.
            if (!(w->style & WS_THICKFRAME) || w->minimized || w->maximized || IsChild(*w)) {
                break;
            }
            BorderDrag drag;
            drag.hwnd = hit;
            drag.startX = ev.x;
            drag.startY = ev.y;
            drag.startBox = WindowScreenBox(*w);
            const Box& b = drag.startBox;
            // A point within 22 pixels of a side takes that side. With the left edge at 100, x
            // from 100 to 121 grabs it, while a press halfway along the left border sets left
            // alone and leaves the height as it is.
            drag.left = ev.x < b.l + kCornerGrab;
            drag.right = ev.x >= b.r - kCornerGrab;
            drag.top = ev.y < b.t + kCornerGrab;
            drag.bottom = ev.y >= b.b - kCornerGrab;
            // From here TranslateInput hands events to the drag while this nested loop waits. The
            // drag lives on this stack frame, so the hook has to be cleared before the block ends,
            // also when the wait fails because the run is ending.
            SetInputHook(&drag);
            while (!drag.done && WaitForInputAndTranslate()) {
            }
            SetInputHook(nullptr);
            break;
        }
        case Hit::Caption: {
            // The caption of a minimized window restores it instead of starting a drag.
            if (w->minimized) {
                PostMsg(hit, WM_SYSCOMMAND, SC_RESTORE, 0);
                break;
            }
            CaptionDrag drag;
            drag.hwnd = hit;
            drag.startX = ev.x;
            drag.startY = ev.y;
            drag.startBox = WindowScreenBox(*w);
            SetInputHook(&drag);
            while (!drag.done && WaitForInputAndTranslate()) {
            }
            SetInputHook(nullptr);
            break;
        }
        default:
            break;
    }
}

void MouseMoveOrUp(const host::InputEvent& ev) {
    Desktop& d = TheDesktop();
    bool up = ev.type == host::InputEvent::Type::MouseUp;
    // Cleared before a target is sought, so the button counts as up even when no window gets the
    // message, and WM_LBUTTONUP itself carries no MK_LBUTTON.
    if (up && ev.button == 1) {
        d.lbutton = false;
    }
    HWND target = GetCapture();
    // Without a capture, only the client area of an enabled window hears of moves and releases.
    if (!target) {
        HWND hit = WindowAtScreen(ev.x, ev.y);
        Window* w = FindWindow(hit);
        if (!w || HitTest(*w, ev.x, ev.y) != Hit::Client || !WindowEnabledChain(hit)) {
            return;
        }
        target = hit;
    }
    POINT p{static_cast<int16_t>(ev.x), static_cast<int16_t>(ev.y)};
    ScreenToClient(target, &p);
    WPARAM keys = d.lbutton ? MK_LBUTTON : 0;
    UINT msg = !up ? WM_MOUSEMOVE : ev.button == 1 ? WM_LBUTTONUP : WM_RBUTTONUP;
    PostMsg(target, msg, keys, PointParam(p.x, p.y));
}

}  // namespace

// Runs its own input loop and returns only when the tracking is over. Children and minimized or
// maximized windows are refused, and sizing also needs a sizing border.
void TrackKeyboardMoveOrSize(HWND hwnd, bool sizing) {
    Window* w = FindWindow(hwnd);
    if (!w || IsChild(*w) || w->minimized || w->maximized) {
        return;
    }
    if (sizing && !(w->style & WS_THICKFRAME)) {
        return;
    }
    KeyboardTrack track;
    track.hwnd = hwnd;
    track.sizing = sizing;
    track.start = track.box = WindowScreenBox(*w);
    SetInputHook(&track);
    while (!track.done && WaitForInputAndTranslate()) {
    }
    SetInputHook(nullptr);
}

void TranslateInput(const host::InputEvent& ev) {
    Desktop& d = TheDesktop();
    using T = host::InputEvent::Type;
    // Only the remembered position is clamped to the screen. The event keeps its own coordinates,
    // so a drag can still follow the mouse beyond the edge.
    if (ev.type == T::MouseMove || ev.type == T::MouseDown || ev.type == T::MouseUp) {
        d.mouse.x = static_cast<int16_t>(std::clamp(ev.x, 0, ScreenWidth() - 1));
        d.mouse.y = static_cast<int16_t>(std::clamp(ev.y, 0, ScreenHeight() - 1));
        d.mouseSeen = true;
    }
    if (ev.type == T::KeyDown || ev.type == T::KeyUp) {
        d.mods = ev.type == T::KeyDown ? ev.mods : 0;
    }
    // Comes before the hook: a tracking loop learns of the end from WaitForInputAndTranslate
    // returning false.
    if (ev.type == T::Quit) {
        d.ending = true;
        return;
    }
    // One wait can deliver several events. Once a hook has finished, the rest of the batch goes to
    // the windows, although the loop that set the hook has not cleared it yet.
    if (d.hook && !d.hook->Finished()) {
        d.hook->OnInput(ev);
        return;
    }
    switch (ev.type) {
        case T::KeyDown:
        case T::KeyUp:
            TranslateKey(ev);
            break;
        case T::MouseDown:
            MouseButtonDown(ev);
            break;
        case T::MouseMove:
        case T::MouseUp:
            MouseMoveOrUp(ev);
            break;
        default:
            break;
    }
}

// One blocking step that every loop here is built on: it waits for the presenter, translates
// whatever input has arrived and returns false once the run is to end. Callers must then leave
// their loop.
bool WaitForInputAndTranslate() {
    Desktop& d = TheDesktop();
    if (d.ending) {
        return false;
    }
    UpdateNonClient();
    host::Presenter& p = ThePresenter();
    if (p.Headless() && !d.haveScript) {
        // Counted before waiting, so 20 waits in a row pass and the 21st ends the run, unless
        // NoteProgress has reset the count in between.
        if (++d.idleWaits > kMaxIdleWaitsWithoutScript) {
            std::fprintf(
                stderr,
                "no key script: ending the program after %d waits in which nothing happened\n",
                kMaxIdleWaitsWithoutScript);
            d.ending = true;
            return false;
        }
    }
    p.WaitForInput(Renderer());
    // Advances at each wait whatever the presenter, but TickCount reads it only when headless.
    d.virtualTicks += kTicksPerIdleWait;
    host::InputEvent ev;
    // Takes all pending events before returning, so a single wait may queue many messages.
    while (p.PollEvent(ev)) {
        TranslateInput(ev);
    }
    if (p.QuitRequested()) {
        d.ending = true;
    }
    return !d.ending;
}

// Shows the final picture first, then clears the flags and the queue, so that another message loop
// can run without meeting the old quit.
void EndProgram() {
    Desktop& d = TheDesktop();
    UpdateNonClient();
    ThePresenter().ProgramEnded(Renderer());
    d.ending = false;
    d.quit = false;
    d.queue.clear();
}

DWORD TickCount() {
    Desktop& d = TheDesktop();
    // Headless time moves only with waits, which keeps runs independent of the computer's speed.
    // The presenter is read directly rather than through ThePresenter, so asking for the time does
    // not create one.
    if (d.presenter && d.presenter->Headless()) {
        return d.virtualTicks;
    }
    return static_cast<DWORD>(host::MonotonicMicros() / 1000);
}

void RenderDesktop(std::vector<uint8_t>& rgb, int& width, int& height) {
    Desktop& d = TheDesktop();
    width = d.screen.width;
    height = d.screen.height;
    rgb.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 3);
    // The cursor is drawn on a copy; on the screen surface itself it would leave a trail that no
    // window repaints.
    Surface shown = d.screen;
    HCURSOR cur = CurrentCursor();
    // The wait cursor shows even before the mouse has been seen.
    bool wait = cur && cur == LoadCursor(0, IDC_WAIT);
    if ((d.mouseSeen || wait) && cur) {
        if (const IconImage* img = FindIcon(cur)) {
            Canvas c;
            c.surface = &shown;
            c.clip = {Box{0, 0, width, height}};
            // Puts the hot spot on the mouse position: with the mouse at (100,80) and a hot spot
            // of (4,2), the image starts at (96,78).
            DrawIconImage(c, d.mouse.x - img->hotX, d.mouse.y - img->hotY, *img);
        }
    }
    size_t i = 0;
    // A pixel holds red in bits 16 to 23, green below it and blue lowest, so 0x123456 is written
    // as the bytes 12, 34, 56.
    for (Pixel p : shown.px) {
        rgb[i++] = static_cast<uint8_t>(p >> 16);
        rgb[i++] = static_cast<uint8_t>(p >> 8);
        rgb[i++] = static_cast<uint8_t>(p);
    }
}

// Time and mouse position are stamped when the message is queued, not when it is fetched. The
// window is not checked here; PostMessage does that for programs.
void PostMsg(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    MSG m;
    m.hwnd = hwnd;
    m.message = msg;
    m.wParam = wp;
    m.lParam = lp;
    m.time = TickCount();
    m.pt = TheDesktop().mouse;
    TheDesktop().queue.push_back(m);
}

void PurgeMessagesFor(HWND hwnd) {
    auto& q = TheDesktop().queue;
    // With a zero handle nothing is removed, so messages that belong to no window stay queued.
    q.erase(std::remove_if(q.begin(), q.end(),
                           [hwnd](const MSG& m) { return m.hwnd == hwnd && hwnd != 0; }),
            q.end());
}

// Calls the window procedure directly, ahead of anything queued. The procedure may destroy the
// window, so callers must look it up again afterwards.
LRESULT SendMsg(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    Window* w = FindWindow(hwnd);
    if (!w || !w->proc) {
        return 0;
    }
    return w->proc(hwnd, msg, wp, lp);
}

}  // namespace detail

using namespace detail;

BOOL PostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // A zero window is accepted: the message is queued for whoever calls GetMessage, and
    // DispatchMessage ignores it.
    if (window && !FindWindow(window)) {
        return FALSE;
    }
    PostMsg(window, message, wParam, lParam);
    return TRUE;
}

LRESULT SendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return SendMsg(window, message, wParam, lParam);
}

// Raises a flag instead of queuing WM_QUIT, so messages already posted are still delivered first.
void PostQuitMessage(int /*exitCode*/) { TheDesktop().quit = true; }

// Serves in a fixed order: queued messages, then quitting, then painting, and only when there is
// none of these does it wait for input. The window and range filters are ignored.
BOOL GetMessage(MSG* msg, HWND /*window*/, UINT /*first*/, UINT /*last*/) {
    Desktop& d = TheDesktop();
    if (!msg) {
        return FALSE;
    }
    for (;;) {
        if (!d.queue.empty()) {
            *msg = d.queue.front();
            d.queue.pop_front();
            if (msg->message == WM_QUIT) {
                return FALSE;
            }
            return TRUE;
        }
        // The flags are left as they are, so every later call with an empty queue reports WM_QUIT
        // again and outer loops end as well.
        if (d.quit || d.ending) {
            *msg = MSG{};
            msg->message = WM_QUIT;
            return FALSE;
        }
        UpdateNonClient();
        // Paint messages are made up on demand and never queued, so they come after all posted
        // work.
        if (HWND h = NextWindowToPaint()) {
            *msg = MSG{};
            msg->hwnd = h;
            msg->message = WM_PAINT;
            return TRUE;
        }
        // The result can be ignored, because the next turn of the loop checks the ending flag
        // itself.
        WaitForInputAndTranslate();
    }
}

BOOL TranslateMessage(const MSG* msg) {
    // Characters are queued with their key presses already, as the keyboard driver gives them.
    return msg && (msg->message == WM_KEYDOWN || msg->message == WM_SYSKEYDOWN) ? TRUE : FALSE;
}

LONG DispatchMessage(const MSG* msg) {
    if (!msg || !msg->hwnd) {
        return 0;
    }
    return SendMsg(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

// Tells the state after the last translated event, which may be ahead of the message now being
// handled. Keys other than these four read as up.
int GetKeyState(int virtualKey) {
    Desktop& d = TheDesktop();
    bool down = false;
    switch (virtualKey) {
        case VK_SHIFT:
            down = d.mods & host::ModShift;
            break;
        case VK_CONTROL:
            down = d.mods & host::ModCtrl;
            break;
        case VK_MENU:
            down = d.mods & host::ModAlt;
            break;
        case VK_LBUTTON:
            down = d.lbutton;
            break;
        default:
            break;
    }
    // The value is negative when the key is down, which is why DialogKey tests for less than zero.
    return down ? static_cast<int16_t>(0x8000) : 0;
}

void MessageBeep(UINT /*type*/) {}

// Takes ownership. Installed before the first wait, it keeps ThePresenter from creating one from
// the settings.
void UsePresenter(std::unique_ptr<host::Presenter> presenter, bool haveScript) {
    Desktop& d = TheDesktop();
    d.presenter = std::move(presenter);
    d.haveScript = haveScript;
    d.idleWaits = 0;
}

void ResetDesktop() {
    Desktop& d = TheDesktop();
    DestroyAllWindows();
    UnregisterProgramClasses();
    DestroyAllMenus();
    ResetCursorsAndIcons();
    ResetGdi();
    TFileDialog::LastDirectory().clear();
    // Cleared after the windows are destroyed, so anything posted during their destruction goes
    // too.
    d.queue.clear();
    d.quit = false;
    d.ending = false;
    d.idleWaits = 0;
    d.hook = nullptr;
    d.mouseSeen = false;
    d.lbutton = false;
    d.presenter.reset();
    // Makes the call below run the setup again: the screen takes its size from the settings and is
    // repainted in the desktop colour, the mouse returns to the middle and the system classes are
    // registered anew.
    d.ready = false;
    TheDesktop();
}

// The returned pointer stays valid until the next capture or a change to the buffer, so copy the
// pixels to compare two pictures.
DesktopPixels CaptureDesktop() {
    Desktop& d = TheDesktop();
    UpdateNonClient();
    int w = 0, h = 0;
    RenderDesktop(d.rgb, w, h);
    return DesktopPixels{w, h, d.rgb.data()};
}

// Reads the screen surface itself, so the cursor is not in it. Points outside give 0, which cannot
// be told from a black pixel.
COLORREF ScreenPixel(int x, int y) {
    Surface& s = Screen();
    if (x < 0 || y < 0 || x >= s.width || y >= s.height) {
        return 0;
    }
    return ToColorRef(s.Row(y)[x]);
}

}  // namespace win
