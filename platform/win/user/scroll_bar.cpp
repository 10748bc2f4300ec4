// A window's own scroll bars (WS_HSCROLL, WS_VSCROLL): their ranges and positions, their
// drawing (arrow boxes, the trough, the thumb), and clicks on them: the arrows step a line, the
// trough a page, both again and again while held, and the thumb is dragged with
// WM_HSCROLL/WM_VSCROLL SB_THUMBTRACK as it goes.
// A bar whose range is empty is hidden and the client area grows into its place.
#include <algorithm>

#include "platform/host/input.h"
#include "platform/win/gdi/canvas.h"
#include "platform/win/gdi/geometry.h"
#include "platform/win/user/desktop.h"
#include "platform/win/user/timers.h"
#include "platform/win/user/window.h"
#include "platform/win/windows.h"

namespace win {
namespace detail {

namespace {

// Turns presses on a window's scroll bars into WM_HSCROLL and WM_VSCROLL messages, and keeps the
// ranges and positions the bars are drawn from. HandleScrollBarClick finds the part pressed and
// runs an input loop until release, with ThumbDrag for the thumb and RepeatWhileHeld for the rest.
// Neither loop moves the thumb: that takes SetScrollPos or SetScrollRange, which change the
// ScrollBarState inside the Window. Drawing and hit testing share ThumbSpan, so they agree on
// where the thumb lies. A message may destroy the window, so the hooks find it again by handle.
constexpr int kScrollBarLimit = 32767;

// Thumb position and extent along a bar of the given length.
void ThumbSpan(int length, const ScrollBarState& s, int& start, int& size) {
    // The thumb is as long as an arrow box whatever the range, so it travels over the length less
    // three boxes. On a bar 151 long the track is 100: position 50 of 0 to 200 starts the thumb at
    // 17 + 50 * 100 / 200 = 42, and position 200 at 117, its end touching the far arrow. An empty
    // range or no track leaves it beside the first arrow, with no division by zero.
    size = kScrollBarSize;
    int track = length - 2 * kScrollBarSize - size;
    int range = s.maxPos - s.minPos;
    start = kScrollBarSize +
            (range > 0 && track > 0
                 ? static_cast<int>((static_cast<int64_t>(s.pos - s.minPos) * track) / range)
                 : 0);
}

struct ThumbDrag : InputHook {
    bool Finished() const override { return done; }
    HWND hwnd = 0;
    bool horizontal = false;
    Box bar;
    // Pixels from the thumb's start to the point pressed. PosAt takes them off again, so the thumb
    // does not jump to the pointer.
    int grab = 0;
    bool done = false;
    int last = 0;
    int PosAt(int x, int y) const {
        Window* w = FindWindow(hwnd);
        if (!w) {
            return 0;
        }
        const ScrollBarState& s = horizontal ? w->hbar : w->vbar;
        int length = horizontal ? bar.W() : bar.H();
        int track = length - 3 * kScrollBarSize;
        // The reverse of ThumbSpan. On a bar 151 long with a range of 0 to 200, a thumb grabbed 8
        // pixels in and dragged to 75 gives 75 - 8 - 17 = 50, which is position 50 * 200 / 100 =
        // 100. Beyond either end the clamp gives the minimum or maximum.
        int along = (horizontal ? x - bar.l : y - bar.t) - grab - kScrollBarSize;
        if (track <= 0) {
            return s.minPos;
        }
        along = std::clamp(along, 0, track);
        return s.minPos +
               static_cast<int>((static_cast<int64_t>(along) * (s.maxPos - s.minPos)) / track);
    }
    void OnInput(const host::InputEvent& ev) override {
        UINT msg = horizontal ? WM_HSCROLL : WM_VSCROLL;
        if (ev.type == host::InputEvent::Type::MouseMove) {
            int p = PosAt(ev.x, ev.y);
            if (p != last) {
                last = p;
                // The position travels in a 16-bit word, which is enough because SetScrollRange
                // keeps both ends within 32767 of zero; -5 goes out as 0xFFFB.
                SendMsg(hwnd, msg, SB_THUMBTRACK, MAKELPARAM(static_cast<WORD>(p), 0));
            }
        } else if (ev.type == host::InputEvent::Type::MouseUp ||
                   ev.type == host::InputEvent::Type::Quit) {
            done = true;
            int p = PosAt(ev.x, ev.y);
            SendMsg(hwnd, msg, SB_THUMBPOSITION, MAKELPARAM(static_cast<WORD>(p), 0));
            SendMsg(hwnd, msg, SB_ENDSCROLL, 0);
        }
    }
};

// Held on an arrow or the shaft, a bar steps again after a pause and then quickly, as long as
// the pointer stays on the part pressed (the shaft: on its side of the thumb, which stops the
// paging once the thumb reaches the pointer). The window has the mouse captured meanwhile.
constexpr DWORD kRepeatDelayMillis = 500;
constexpr DWORD kRepeatRateMillis = 50;

struct HeldPart : InputHook {
    bool Finished() const override { return done; }
    HWND hwnd = 0;
    bool horizontal = false;
    UINT code = 0;
    int x = 0, y = 0;
    bool done = false;
    void OnInput(const host::InputEvent& ev) override {
        using T = host::InputEvent::Type;
        if (ev.type == T::MouseMove) {
            x = ev.x;
            y = ev.y;
            ShowPressed(StillOn());
        } else if ((ev.type == T::MouseUp && ev.button == 1) || ev.type == T::Quit) {
            done = true;
            ShowPressed(false);
        }
    }
    // An arrow looks pushed in while the pointer holds it.
    void ShowPressed(bool on) {
        Window* w = FindWindow(hwnd);
        if (!w || (code != SB_LINEUP && code != SB_LINEDOWN)) {
            return;
        }
        ScrollBarState& bar = horizontal ? w->hbar : w->vbar;
        const int pressed = on ? (code == SB_LINEUP ? -1 : 1) : 0;
        // Every mouse move comes through here, so the frame is marked for repainting only when the
        // arrow's look changes.
        if (bar.pressed != pressed) {
            bar.pressed = pressed;
            w->frameDirty = true;
            ScreenChanged();
        }
    }
    // Whether the pointer is on the part that was pressed.
    bool StillOn() const {
        Window* w = FindWindow(hwnd);
        if (!w) {
            return false;
        }
        const Box bar = ScrollBarBox(*w, horizontal);
        if (!bar.Contains(x, y)) {
            return false;
        }
        const int length = horizontal ? bar.W() : bar.H();
        const int along = horizontal ? x - bar.l : y - bar.t;
        int start = 0, size = 0;
        // Worked out afresh on each call, since the last message may have moved the thumb. With
        // pages of 50 in 0 to 200, a bar 151 long and the pointer 80 along, the thumb starts at
        // 17, 42, then 67; there it ends at 84, covers the pointer and paging stops.
        ThumbSpan(length, horizontal ? w->hbar : w->vbar, start, size);
        switch (code) {
            case SB_LINEUP:
                return along < kScrollBarSize;
            case SB_LINEDOWN:
                return along >= length - kScrollBarSize;
            case SB_PAGEUP:
                return along >= kScrollBarSize && along < start;
            default:
                return along >= start + size && along < length - kScrollBarSize;
        }
    }
};

void RepeatWhileHeld(HWND hwnd, bool horizontal, UINT code, int x, int y) {
    const UINT msg = horizontal ? WM_HSCROLL : WM_VSCROLL;
    HeldPart held;
    held.hwnd = hwnd;
    held.horizontal = horizontal;
    held.code = code;
    held.x = x;
    held.y = y;
    HWND hadCapture = SetCapture(hwnd);
    held.ShowPressed(true);
    SendMsg(hwnd, msg, code, 0);
    int timer = 0;
    // The callback reads the key by reference because it is known only once StartLayerTimer
    // returns. Its first call, after 500 ms, shortens the period to 50. The timer runs on while
    // the pointer is off the part, so stepping resumes when the pointer comes back.
    timer = StartLayerTimer(kRepeatDelayMillis, [&held, &timer, msg] {
        RestartLayerTimer(timer, kRepeatRateMillis);
        if (!held.done && held.StillOn()) {
            SendMsg(held.hwnd, msg, held.code, 0);
            ScreenChanged();  // the window scrolled
        }
    });
    SetInputHook(&held);
    // Ends on release, on quitting, when a message has destroyed the window, or when the wait
    // returns false.
    while (!held.done && FindWindow(hwnd) && WaitForInputAndTranslate()) {
    }
    // The hook and the timer's callback refer to locals of this function, so both must be gone
    // before it returns.
    SetInputHook(nullptr);
    StopLayerTimer(timer);
    held.ShowPressed(false);
    // The capture is given back only if this window still holds it; a scroll handler may have
    // passed it on meanwhile.
    if (GetCapture() == hwnd) {
        ReleaseCapture();
        if (hadCapture) {
            SetCapture(hadCapture);
        }
    }
    SendMsg(hwnd, msg, SB_ENDSCROLL, 0);
}

// Called once the range has changed. Going from 0..0 to 0..10 makes the bar appear, so the window
// is redrawn and told its new client size; going from 0..10 to 0..20 sends nothing.
void ClientSizeMayChange(HWND hwnd, bool wasShown, bool nowShown) {
    if (wasShown == nowShown) {
        return;
    }
    Window* w = FindWindow(hwnd);
    if (!w) {
        return;
    }
    InvalidateScreenBox(WindowScreenBox(*w));
    Box c = ClientBoxInWindow(*w);
    SendMsg(hwnd, WM_SIZE, SIZE_RESTORED,
            MAKELPARAM(static_cast<WORD>(c.W()), static_cast<WORD>(c.H())));
}

ScrollBarState* BarOf(HWND window, int bar) {
    Window* w = FindWindow(window);
    if (!w) {
        return nullptr;
    }
    if (bar == SB_HORZ) {
        return &w->hbar;
    }
    if (bar == SB_VERT) {
        return &w->vbar;
    }
    // A scroll bar control keeps its single range in its own window's vertical bar.
    if (bar == SB_CTL) {
        return &w->vbar;
    }
    return nullptr;
}
}  // namespace

Box ScrollBarBox(const Window& w, bool horizontal) {
    Box cb = ClientScreenBox(w);
    if (horizontal) {
        // The bar lies just outside the client area and, in a framed window, reaches one pixel
        // further at both ends to overlap the lines there. A client area of 100..300 by 50..250
        // gives a horizontal bar of 99..301 by 250..267.
        return {cb.l - (FrameWidth(w) > 0 ? 1 : 0), cb.b, cb.r + (FrameWidth(w) > 0 ? 1 : 0),
                cb.b + kScrollBarSize};
    }
    return {cb.r, cb.t - (FrameWidth(w) > 0 ? 1 : 0), cb.r + kScrollBarSize,
            cb.b + (FrameWidth(w) > 0 ? 1 : 0)};
}

void DrawScrollBar(Canvas& c, Box b, bool horizontal, const ScrollBarState& s, bool enabled) {
    FillBox(c, b, SysColor(COLOR_SCROLLBAR));
    FrameBox(c, b, colors::kBlack);
    int length = horizontal ? b.W() : b.H();
    Box a1 = horizontal ? Box{b.l, b.t, b.l + kScrollBarSize, b.b}
                        : Box{b.l, b.t, b.r, b.t + kScrollBarSize};
    Box a2 = horizontal ? Box{b.r - kScrollBarSize, b.t, b.r, b.b}
                        : Box{b.l, b.b - kScrollBarSize, b.r, b.b};
    // A held arrow is pushed in: flat, with a shadow along its top and left, its triangle a
    // pixel down and to the right.
    for (int i = 0; i < 2; ++i) {
        const Box& a = i == 0 ? a1 : a2;
        const bool in = s.pressed == (i == 0 ? -1 : 1);
        if (in) {
            FillBox(c, a.Inset(1), colors::kLightGray);
            HLine(c, a.l + 1, a.r - 1, a.t + 1, colors::kDarkGray);
            VLine(c, a.l + 1, a.t + 1, a.b - 1, colors::kDarkGray);
        } else {
            RaisedBox(c, a.Inset(1));
        }
        FrameBox(c, a, colors::kBlack);
        const Pixel ap = enabled ? colors::kBlack : colors::kDarkGray;
        const Arrow dir = i == 0 ? (horizontal ? Arrow::Left : Arrow::Up)
                                 : (horizontal ? Arrow::Right : Arrow::Down);
        DrawArrow(c, a.l + a.W() / 2 + (in ? 1 : 0), a.t + a.H() / 2 + (in ? 1 : 0), dir, ap);
    }
    // Two arrows and a thumb need 51 pixels; a shorter bar shows its arrows alone.
    if (length < 3 * kScrollBarSize) {
        return;
    }
    int start = 0, size = 0;
    ThumbSpan(length, s, start, size);
    Box thumb = horizontal ? Box{b.l + start, b.t, b.l + start + size, b.b}
                           : Box{b.l, b.t + start, b.r, b.t + start + size};
    RaisedBox(c, thumb.Inset(1));
    FrameBox(c, thumb, colors::kBlack);
}

void HandleScrollBarClick(HWND hwnd, bool horizontal, int x, int y) {
    Window* w = FindWindow(hwnd);
    if (!w) {
        return;
    }
    Box bar = ScrollBarBox(*w, horizontal);
    const ScrollBarState& s = horizontal ? w->hbar : w->vbar;
    int length = horizontal ? bar.W() : bar.H();
    int along = horizontal ? x - bar.l : y - bar.t;
    int start = 0, size = 0;
    ThumbSpan(length, s, start, size);
    UINT code;
    if (along < kScrollBarSize) {
        code = SB_LINEUP;
    } else if (along >= length - kScrollBarSize) {
        code = SB_LINEDOWN;
    } else if (along < start) {
        code = SB_PAGEUP;
    } else if (along >= start + size) {
        code = SB_PAGEDOWN;
    } else {
        ThumbDrag drag;
        drag.hwnd = hwnd;
        drag.horizontal = horizontal;
        drag.bar = bar;
        drag.grab = along - start;
        drag.last = s.pos;
        SetInputHook(&drag);
        while (!drag.done && WaitForInputAndTranslate()) {
        }
        SetInputHook(nullptr);
        return;
    }
    RepeatWhileHeld(hwnd, horizontal, code, x, y);
}
}  // namespace detail

using namespace detail;

int SetScrollPos(HWND window, int bar, int pos, BOOL redraw) {
    ScrollBarState* s = BarOf(window, bar);
    if (!s) {
        return 0;
    }
    int old = s->pos;
    // The inner max keeps the bounds in order, as std::clamp requires.
    s->pos = std::clamp(pos, s->minPos, std::max(s->minPos, s->maxPos));
    if (redraw) {
        if (Window* w = FindWindow(window)) {
            w->frameDirty = true;
        }
    }
    return old;
}

int GetScrollPos(HWND window, int bar) {
    ScrollBarState* s = BarOf(window, bar);
    return s ? s->pos : 0;
}

void SetScrollRange(HWND window, int bar, int minPos, int maxPos, BOOL /*redraw*/) {
    if (bar == SB_BOTH) {
        SetScrollRange(window, SB_HORZ, minPos, maxPos, TRUE);
        SetScrollRange(window, SB_VERT, minPos, maxPos, TRUE);
        return;
    }
    ScrollBarState* s = BarOf(window, bar);
    if (!s) {
        return;
    }
    bool was = s->Shown();
    // The order matters: the maximum is held to the new minimum, then the position to both. A
    // range of 10 to 5 becomes 10 to 10, which is empty and hides the bar; position 80 under a new
    // range of 0 to 50 becomes 50.
    s->minPos = std::clamp(minPos, -kScrollBarLimit, kScrollBarLimit);
    s->maxPos = std::clamp(maxPos, s->minPos, kScrollBarLimit);
    s->pos = std::clamp(s->pos, s->minPos, s->maxPos);
    if (Window* w = FindWindow(window)) {
        w->frameDirty = true;
    }
    if (bar != SB_CTL) {
        ClientSizeMayChange(window, was, s->Shown());
    }
}

void GetScrollRange(HWND window, int bar, int* minPos, int* maxPos) {
    ScrollBarState* s = BarOf(window, bar);
    if (minPos) {
        *minPos = s ? s->minPos : 0;
    }
    if (maxPos) {
        *maxPos = s ? s->maxPos : 0;
    }
}
}  // namespace win
