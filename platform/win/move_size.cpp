// Moving and sizing windows: a top-level window dragged by its caption or sized by its border
// while the left button is held, and the system menu's Move and Size worked with the arrow
// keys. Each runs as a modal tracker that takes the input until it is done.
#include <algorithm>

#include "platform/host/input.h"
#include "platform/win/internal.h"
#include "platform/win/windows.h"

namespace win::detail {

namespace {

// Moves a top-level window by its caption while the button is held.
struct CaptionDrag : InputHook {
    bool Finished() const override { return done; }
    HWND hwnd = 0;
    int startX = 0, startY = 0;
    Box startBox;
    bool done = false;
    void OnInput(const host::InputEvent& ev) override {
        if (ev.type == host::InputEvent::Type::MouseUp) {
            done = true;
            Window* w = FindWindow(hwnd);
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

constexpr int kKeyboardStep = 8;  // pixels an arrow key moves a window or one of its edges

// Move or Size from the system menu for a person without a mouse: arrows move the window, or,
// when sizing, the first arrow picks the edge that the following ones move. The window follows
// every step; Enter (or a click) keeps the result, Esc puts the window back.
struct KeyboardTrack : InputHook {
    bool Finished() const override { return done; }
    HWND hwnd = 0;
    bool sizing = false;
    Box start, box;
    int edgeX = 0, edgeY = 0;  // -1 left or top edge, +1 right or bottom, 0 not picked yet
    bool done = false;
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
        if (dx && !edgeX) {
            edgeX = dx < 0 ? -1 : 1;
            return;
        }
        if (dy && !edgeY) {
            edgeY = dy < 0 ? -1 : 1;
            return;
        }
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
                box = start;
                Apply();
                done = true;
                break;
            default:
                break;
        }
    }
};

constexpr int kCornerGrab = 22;  // the notches in the sizing border mark the corners

// Runs a tracker until it is done or the run ends.
void RunTracker(InputHook& tracker, const bool& done) {
    SetInputHook(&tracker);
    while (!done && WaitForInputAndTranslate()) {
    }
    SetInputHook(nullptr);
}

}  // namespace

void TrackCaptionMove(HWND hwnd, int screenX, int screenY) {
    Window* w = FindWindow(hwnd);
    if (!w) {
        return;
    }
    CaptionDrag drag;
    drag.hwnd = hwnd;
    drag.startX = screenX;
    drag.startY = screenY;
    drag.startBox = WindowScreenBox(*w);
    RunTracker(drag, drag.done);
}

void TrackBorderSize(HWND hwnd, int screenX, int screenY) {
    Window* w = FindWindow(hwnd);
    if (!w || !(w->style & WS_THICKFRAME) || w->minimized || w->maximized || IsChild(*w)) {
        return;
    }
    BorderDrag drag;
    drag.hwnd = hwnd;
    drag.startX = screenX;
    drag.startY = screenY;
    drag.startBox = WindowScreenBox(*w);
    const Box& b = drag.startBox;
    drag.left = screenX < b.l + kCornerGrab;
    drag.right = screenX >= b.r - kCornerGrab;
    drag.top = screenY < b.t + kCornerGrab;
    drag.bottom = screenY >= b.b - kCornerGrab;
    RunTracker(drag, drag.done);
}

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

}  // namespace win::detail
