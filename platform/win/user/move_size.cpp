// Moving and sizing windows: a top-level window dragged by its caption or sized by its border
// while the left button is held, and the system menu's Move and Size worked with the arrow
// keys. Each runs as a modal tracker that takes the input until it is done. Meanwhile the
// place the window would take is shown by the outline Windows drew, a dotted frame that
// inverts what lies under it, and the window moves only when the tracker ends with a choice.
// The outline is laid over the rendered screen rather than into its pixels, so nothing painted
// meanwhile (a caret, a program's timer) can leave a trail of it.
//
// The pointer takes the shape of what it would do: the double arrows over a sizing border
// and its corners and while sizing, the four-way arrow while moving from the keyboard.
#include <algorithm>

#include "platform/host/input.h"
#include "platform/win/gdi/canvas.h"
#include "platform/win/gdi/geometry.h"
#include "platform/win/user/desktop.h"
#include "platform/win/user/window.h"
#include "platform/win/windows.h"

namespace win::detail {

namespace {

constexpr int kOutlineWidth = 4;  // as thick as a sizing border
constexpr int kCornerGrab = 22;   // the notches in the sizing border mark the corners

struct Tracking {
    Box outline;          // empty: none shown
    HCURSOR hover = 0;    // the shape over a sizing border, 0 elsewhere
    HCURSOR shape = 0;    // the shape while a tracker runs
    bool placed = false;  // the tracker puts the pointer (the keyboard's Move and Size)
    POINT at{};
};

Tracking& State() {
    static Tracking t;
    return t;
}

void ShowOutline(const Box& b) {
    Tracking& t = State();
    if (b.l != t.outline.l || b.t != t.outline.t || b.r != t.outline.r || b.b != t.outline.b) {
        t.outline = b;
        ScreenChanged();
    }
}

void EndTracking() {
    Tracking& t = State();
    t.outline = {};
    t.shape = 0;
    t.placed = false;
    ScreenChanged();
}

// Which edges of a window's box a point near its border takes hold of.
struct Edges {
    bool left = false, right = false, top = false, bottom = false;
};

Edges EdgesAt(const Box& b, int x, int y) {
    return {x < b.l + kCornerGrab, x >= b.r - kCornerGrab, y < b.t + kCornerGrab,
            y >= b.b - kCornerGrab};
}

HCURSOR SizingShape(const Edges& e) {
    const bool across = e.left || e.right, upDown = e.top || e.bottom;
    if (across && upDown) {
        return LoadCursor(0, (e.left == e.top) ? IDC_SIZENWSE : IDC_SIZENESW);
    }
    if (across) {
        return LoadCursor(0, IDC_SIZEWE);
    }
    return upDown ? LoadCursor(0, IDC_SIZENS) : LoadCursor(0, IDC_SIZE);
}

bool Sizable(const Window& w) {
    return (w.style & WS_THICKFRAME) && !w.minimized && !w.maximized && !IsChild(w);
}

// Keeps a box at least as large as a window may be, the edges held moving.
Box AtLeastMinimum(Box b, const Edges& e) {
    const int minW = GetSystemMetrics(SM_CXMIN), minH = GetSystemMetrics(SM_CYMIN);
    if (b.W() < minW) {
        if (e.left) {
            b.l = b.r - minW;
        } else {
            b.r = b.l + minW;
        }
    }
    if (b.H() < minH) {
        if (e.top) {
            b.t = b.b - minH;
        } else {
            b.b = b.t + minH;
        }
    }
    return b;
}

void Place(HWND hwnd, const Box& b, const Box& start) {
    if (FindWindow(hwnd) &&
        (b.l != start.l || b.t != start.t || b.r != start.r || b.b != start.b)) {
        MoveWindow(hwnd, b.l, b.t, b.W(), b.H(), TRUE);
    }
}

// Moves a top-level window by its caption while the button is held.
struct CaptionDrag : InputHook {
    bool Finished() const override { return done; }
    HWND hwnd = 0;
    int startX = 0, startY = 0;
    Box startBox;
    bool done = false;
    void OnInput(const host::InputEvent& ev) override {
        using T = host::InputEvent::Type;
        if (ev.type == T::MouseMove) {
            ShowOutline(startBox.Offset(ev.x - startX, ev.y - startY));
        } else if (ev.type == T::MouseUp) {
            done = true;
            EndTracking();
            Place(hwnd, startBox.Offset(ev.x - startX, ev.y - startY), startBox);
        } else if (ev.type == T::Quit) {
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
    Edges edges;
    bool done = false;
    Box BoxAt(int x, int y) const {
        const int dx = x - startX, dy = y - startY;
        Box b = startBox;
        b.l += edges.left ? dx : 0;
        b.r += edges.right ? dx : 0;
        b.t += edges.top ? dy : 0;
        b.b += edges.bottom ? dy : 0;
        return AtLeastMinimum(b, edges);
    }
    void OnInput(const host::InputEvent& ev) override {
        using T = host::InputEvent::Type;
        if (ev.type == T::MouseMove) {
            ShowOutline(BoxAt(ev.x, ev.y));
        } else if (ev.type == T::MouseUp) {
            done = true;
            EndTracking();
            Place(hwnd, BoxAt(ev.x, ev.y), startBox);
        } else if (ev.type == T::Quit) {
            done = true;
        }
    }
};

constexpr int kKeyboardStep = 8;  // pixels an arrow key moves a window or one of its edges

// Move or Size from the system menu for a person without a mouse: arrows move the outline,
// or, when sizing, the first arrow picks the edge that the following ones move. Enter (or a
// click) moves the window there, Esc leaves it where it was.
struct KeyboardTrack : InputHook {
    bool Finished() const override { return done; }
    HWND hwnd = 0;
    bool sizing = false;
    Box start, box;
    int edgeX = 0, edgeY = 0;  // -1 left or top edge, +1 right or bottom, 0 not picked yet
    bool done = false;
    // The pointer sits where the keys take hold: the middle of the window when moving, the
    // middle of the edges picked when sizing.
    void Show() {
        Tracking& t = State();
        const int midX = (box.l + box.r) / 2, midY = (box.t + box.b) / 2;
        t.at.x = static_cast<int16_t>(edgeX < 0 ? box.l : edgeX > 0 ? box.r - 1 : midX);
        t.at.y = static_cast<int16_t>(edgeY < 0 ? box.t : edgeY > 0 ? box.b - 1 : midY);
        t.shape = SizingShape({edgeX<0, edgeX> 0, edgeY<0, edgeY> 0});
        t.placed = true;
        ShowOutline(box);
        ScreenChanged();
    }
    void Step(int dx, int dy) {
        if (!sizing) {
            box = box.Offset(dx, dy);
        } else if (dx && !edgeX) {
            edgeX = dx < 0 ? -1 : 1;
        } else if (dy && !edgeY) {
            edgeY = dy < 0 ? -1 : 1;
        } else {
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
        }
        Show();
    }
    void Finish(bool keep) {
        done = true;
        EndTracking();
        if (keep) {
            Place(hwnd, box, start);
        }
    }
    void OnInput(const host::InputEvent& ev) override {
        using host::Key;
        if (ev.type == host::InputEvent::Type::Quit) {
            done = true;
            return;
        }
        if (ev.type == host::InputEvent::Type::MouseDown) {
            Finish(true);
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
                Finish(true);
                break;
            case Key::Esc:
                Finish(false);
                break;
            default:
                break;
        }
    }
};

// Runs a tracker until it is done or the run ends; the outline goes with it either way.
void RunTracker(InputHook& tracker, const bool& done) {
    SetInputHook(&tracker);
    while (!done && WaitForInputAndTranslate()) {
    }
    SetInputHook(nullptr);
    EndTracking();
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
    if (!w || !Sizable(*w)) {
        return;
    }
    BorderDrag drag;
    drag.hwnd = hwnd;
    drag.startX = screenX;
    drag.startY = screenY;
    drag.startBox = WindowScreenBox(*w);
    drag.edges = EdgesAt(drag.startBox, screenX, screenY);
    State().shape = SizingShape(drag.edges);
    ShowOutline(drag.startBox);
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
    track.Show();
    RunTracker(track, track.done);
}

void NotePointerOver(int x, int y) {
    Tracking& t = State();
    HCURSOR shape = 0;
    if (Window* w = FindWindow(WindowAtScreen(x, y))) {
        if (Sizable(*w) && HitTest(*w, x, y) == Hit::Frame) {
            shape = SizingShape(EdgesAt(WindowScreenBox(*w), x, y));
        }
    }
    if (shape != t.hover) {
        t.hover = shape;
        ScreenChanged();
    }
}

bool PointerOverride(HCURSOR& shape, POINT& at) {
    const Tracking& t = State();
    shape = t.shape ? t.shape : t.hover;
    if (t.placed) {
        at = t.at;
    }
    return shape != 0;
}

bool PointerPlaced() { return State().placed; }

void DrawTrackingOutline(Surface& shown) {
    const Box& o = State().outline;
    if (o.Empty()) {
        return;
    }
    const Box inner = o.Inset(kOutlineWidth);
    const Box clip = Intersect(o, {0, 0, shown.width, shown.height});
    for (int y = clip.t; y < clip.b; ++y) {
        Pixel* row = shown.Row(y);
        for (int x = clip.l; x < clip.r; ++x) {
            // Every other pixel of the band, inverted: the dotted frame that shows on anything.
            if (!inner.Contains(x, y) && ((x + y) & 1) == 0) {
                row[x] ^= 0xFFFFFF;
            }
        }
    }
}

void ResetTracking() { State() = Tracking{}; }

}  // namespace win::detail
