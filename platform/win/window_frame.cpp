// Window frames as Windows 3.1 drew them (sizing borders, blue caption bars, the system-menu
// and size boxes, the menu bar, scroll bars), the window's own scroll bars, and the default
// window procedure.
#include <algorithm>

#include "platform/host/input.h"
#include "platform/win/internal.h"
#include "platform/win/windows.h"

namespace win {
namespace detail {

// Paints the parts of a window outside its client area, turns presses on its own scroll bars into
// messages and supplies default message handling. DrawFrame works from the outside in (border,
// caption, menu bar, scroll bars) on a canvas whose origin is the window's corner. The scroll
// state lives in the window record: SetScrollPos and SetScrollRange change it and mark the frame
// dirty, so the picture follows at a later frame update. HandleScrollBarClick reports clicks and
// drags as scroll messages and leaves the position for the receiver to set.
constexpr int kBar = 17;  // scroll-bar thickness and arrow length
constexpr int kScrollBarLimit = 32767;

namespace {

// Draws four rows (or columns) whose ends lie 1, 3, 5 and 7 pixels apart, so the triangle stays
// symmetric about its centre. Up and down differ only in whether the rows run down from cy - 2 or
// up from cy + 2.
void DrawArrow(Canvas& c, int cx, int cy, int dir, Pixel p) {
    // dir: 0 up, 1 down, 2 left, 3 right; a small solid triangle.
    for (int i = 0; i < 4; ++i) {
        switch (dir) {
            case 0:
                HLine(c, cx - i, cx + i + 1, cy - 2 + i, p);
                break;
            case 1:
                HLine(c, cx - i, cx + i + 1, cy + 2 - i, p);
                break;
            case 2:
                VLine(c, cx - 2 + i, cy - i, cy + i + 1, p);
                break;
            default:
                VLine(c, cx + 2 - i, cy - i, cy + i + 1, p);
                break;
        }
    }
}

void RaisedBox(Canvas& c, Box b) {
    FillBox(c, b, colors::kLightGray);
    Bevel(c, b, colors::kWhite, colors::kDarkGray, 2);
}

void DrawSysMenuBox(Canvas& c, Box b) {
    FillBox(c, b, colors::kLightGray);
    int cy = b.t + b.H() / 2;
    FillBox(c, {b.l + 3, cy - 1, b.r - 3, cy + 2}, colors::kWhite);
    FrameBox(c, {b.l + 3, cy - 1, b.r - 3, cy + 2}, colors::kBlack);
    HLine(c, b.l + 4, b.r - 2, cy + 2, colors::kDarkGray);
}

// The box side equals the caption height, 19 pixels under a 20-pixel caption. The system-menu box
// is taken from the left and the size boxes from the right, and the title gets what remains
// between them. The line at cap.b lies just below cap, so the caller must leave a row for it.
void DrawCaption(Canvas& c, Window& w, Box cap, bool active) {
    Pixel bg = active ? colors::kNavy : colors::kWhite;
    Pixel fg = active ? colors::kWhite : colors::kBlack;
    FillBox(c, cap, bg);
    HLine(c, cap.l, cap.r, cap.b, colors::kBlack);
    int box = cap.H();
    Box textArea = cap;
    if (w.style & WS_SYSMENU) {
        DrawSysMenuBox(c, {cap.l, cap.t, cap.l + box, cap.b});
        VLine(c, cap.l + box, cap.t, cap.b, colors::kBlack);
        textArea.l += box + 1;
    }
    int right = cap.r;
    // Places one button at the current right edge and then moves that edge left, so the order of
    // the calls is the order from right to left. A negative arrow2 means one centred arrow.
    auto sizeBox = [&](int arrow1, int arrow2) {
        Box b{right - box, cap.t, right, cap.b};
        RaisedBox(c, b);
        VLine(c, b.l - 1, cap.t, cap.b, colors::kBlack);
        int cx = b.l + b.W() / 2, cy = b.t + b.H() / 2;
        if (arrow2 < 0) {
            DrawArrow(c, cx, cy, arrow1, colors::kBlack);
        } else {
            DrawArrow(c, cx, cy - 3, arrow1, colors::kBlack);
            DrawArrow(c, cx, cy + 3, arrow2, colors::kBlack);
        }
        // The extra pixel is the black separator. With right at 200 and a side of 19, the button
        // starts at 181, the line is at 180 and the next button ends there.
        right -= box + 1;
    };
    if (w.style & WS_MAXIMIZEBOX) {
        // A maximized window shows an up and a down arrow; otherwise -1 leaves the up arrow alone.
        sizeBox(w.maximized ? 0 : 0, w.maximized ? 1 : -1);
    }
    if (w.style & WS_MINIMIZEBOX) {
        sizeBox(1, -1);
    }
    textArea.r = right;
    int tw = TextWidth(w.text, true);
    // Centres the title. One wider than its area gives a negative margin, so it starts 2 pixels in
    // and loses its tail to the clip.
    int tx = textArea.l + std::max(2, (textArea.W() - tw) / 2);
    Canvas clipped = c;
    // The clip is in surface coordinates while textArea is relative to the canvas, hence the shift
    // by the origin. Working on a copy leaves the caller's clip unchanged.
    clipped.clip = IntersectRegion(c.clip, textArea.Offset(c.ox, c.oy));
    DrawString(clipped, tx, cap.t + (cap.H() - kFontHeight) / 2, w.text, fg, true);
}

void DrawThickFrame(Canvas& c, Box b, int width, bool dialog, bool active) {
    Pixel ring = dialog ? (active ? colors::kNavy : colors::kWhite) : colors::kLightGray;
    FillBox(c, b, ring);  // the client and caption paint over the middle
    FrameBox(c, b, colors::kBlack);
    // Insetting by width - 1 puts the inner line on the border's last pixel: with width 4 the
    // lines are at 0 and 3, with two pixels of ring colour between.
    FrameBox(c, b.Inset(width - 1), colors::kBlack);
    if (!dialog) {
        // The corner notches of the sizing border.
        constexpr int kNotch = 22;
        // The extra 1 mirrors the notch: 22 pixels in from the first pixel on one side and from
        // the last pixel on the other.
        for (int x : {b.l + kNotch, b.r - kNotch - 1}) {
            VLine(c, x, b.t, b.t + width, colors::kBlack);
            VLine(c, x, b.b - width, b.b, colors::kBlack);
        }
        for (int y : {b.t + kNotch, b.b - kNotch - 1}) {
            HLine(c, b.l, b.l + width, y, colors::kBlack);
            HLine(c, b.r - width, b.r, y, colors::kBlack);
        }
    }
}

// Paints the whole window rectangle, since a minimized window has no client area. A class without
// an icon falls back to the stock application icon.
void DrawMinimized(Canvas& c, Window& w) {
    Box b{0, 0, w.rect.W(), w.rect.H()};
    FillBox(c, b, colors::kDesktop);
    HICON icon = w.cls ? w.cls->wc.hIcon : 0;
    if (!icon) {
        icon = LoadIcon(0, IDI_APPLICATION);
    }
    if (const IconImage* img = FindIcon(icon)) {
        DrawIconImage(c, (b.W() - 32) / 2, 2, *img);
    }
    std::string t = w.text;
    int tw = TextWidth(t);
    // The label is the text width plus 2 pixels each side, kept inside the box. In a box 64 wide,
    // text of 40 gives 10 to 54, while text of 100 gives 0 to 64.
    Box label{std::max(0, (b.W() - tw) / 2 - 2), 36, std::min(b.W(), (b.W() + tw) / 2 + 2),
              36 + kFontHeight + 2};
    bool active = ActiveWindow() == w.hwnd;
    FillBox(c, label, active ? colors::kNavy : colors::kWhite);
    DrawString(c, label.l + 2, label.t + 1, t, active ? colors::kWhite : colors::kBlack);
}

// Thumb position and extent along a bar of the given length.
void ThumbSpan(int length, const ScrollBarState& s, int& start, int& size) {
    size = kBar;
    // The thumb's travel is what is left after both arrows and the thumb itself. A bar of 151 has
    // a track of 100, so position 50 in a range of 0 to 200 starts the thumb at 17 + 25 = 42. An
    // empty range or track parks it beside the first arrow.
    int track = length - 2 * kBar - size;
    int range = s.maxPos - s.minPos;
    start = kBar + (range > 0 && track > 0
                        ? static_cast<int>((static_cast<int64_t>(s.pos - s.minPos) * track) / range)
                        : 0);
}

// State of one thumb drag, fed by the input hook while HandleScrollBarClick waits. It keeps the
// handle and looks the window up each time, because a scroll message may destroy the window. grab
// is where inside the thumb the press landed, and last suppresses repeated positions.
struct ThumbDrag : InputHook {
    bool Finished() const override { return done; }
    HWND hwnd = 0;
    bool horizontal = false;
    Box bar;
    int grab = 0;
    bool done = false;
    int last = 0;
    // The inverse of ThumbSpan. On a bar of 151 starting at 0, with grab 5 and a range of 0 to
    // 200, x = 72 gives 72 - 5 - 17 = 50 along a track of 100, so position 100.
    int PosAt(int x, int y) const {
        Window* w = FindWindow(hwnd);
        if (!w) {
            return 0;
        }
        const ScrollBarState& s = horizontal ? w->hbar : w->vbar;
        int length = horizontal ? bar.W() : bar.H();
        int track = length - 3 * kBar;
        int along = (horizontal ? x - bar.l : y - bar.t) - grab - kBar;
        // Also keeps the division below from dividing by zero on a bar too short for a track.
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
                SendMsg(hwnd, msg, SB_THUMBTRACK, MAKELPARAM(static_cast<WORD>(p), 0));
            }
        } else if (ev.type == host::InputEvent::Type::MouseUp ||
                   ev.type == host::InputEvent::Type::Quit) {
            // Set before the messages go out, so Finished already answers true while their
            // handlers run. A Quit event ends the drag in the same way as a release.
            done = true;
            int p = PosAt(ev.x, ev.y);
            SendMsg(hwnd, msg, SB_THUMBPOSITION, MAKELPARAM(static_cast<WORD>(p), 0));
            SendMsg(hwnd, msg, SB_ENDSCROLL, 0);
        }
    }
};

// The bar's box in screen coordinates, directly outside the client area. In a framed window it is
// a pixel longer at both ends, so its outline falls on the neighbouring frame lines instead of
// doubling them.
Box BarBox(const Window& w, bool horizontal) {
    Box cb = ClientScreenBox(w);
    if (horizontal) {
        return {cb.l - (FrameWidth(w) > 0 ? 1 : 0), cb.b, cb.r + (FrameWidth(w) > 0 ? 1 : 0),
                cb.b + kBar};
    }
    return {cb.r, cb.t - (FrameWidth(w) > 0 ? 1 : 0), cb.r + kBar,
            cb.b + (FrameWidth(w) > 0 ? 1 : 0)};
}

// A bar that appears or vanishes changes the client area without a change to the window rectangle,
// so the window is repainted and told its new client size. The size must be computed after the
// scroll state has changed.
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
    // A scroll-bar control keeps its state in vbar, whichever way it lies.
    if (bar == SB_CTL) {
        return &w->vbar;
    }
    return nullptr;
}

}  // namespace

void DrawScrollBar(Canvas& c, Box b, bool horizontal, const ScrollBarState& s, bool enabled) {
    FillBox(c, b, SysColor(COLOR_SCROLLBAR));
    FrameBox(c, b, colors::kBlack);
    int length = horizontal ? b.W() : b.H();
    Box a1 = horizontal ? Box{b.l, b.t, b.l + kBar, b.b} : Box{b.l, b.t, b.r, b.t + kBar};
    Box a2 = horizontal ? Box{b.r - kBar, b.t, b.r, b.b} : Box{b.l, b.b - kBar, b.r, b.b};
    for (const Box& a : {a1, a2}) {
        RaisedBox(c, a.Inset(1));
        FrameBox(c, a, colors::kBlack);
    }
    Pixel ap = enabled ? colors::kBlack : colors::kDarkGray;
    DrawArrow(c, a1.l + a1.W() / 2, a1.t + a1.H() / 2, horizontal ? 2 : 0, ap);
    DrawArrow(c, a2.l + a2.W() / 2, a2.t + a2.H() / 2, horizontal ? 3 : 1, ap);
    // Below 51 pixels the thumb would overlap the arrows. At exactly 51 it fills the gap between
    // them.
    if (length < 3 * kBar) {
        return;
    }
    int start = 0, size = 0;
    ThumbSpan(length, s, start, size);
    Box thumb = horizontal ? Box{b.l + start, b.t, b.l + start + size, b.b}
                           : Box{b.l, b.t + start, b.r, b.t + start + size};
    RaisedBox(c, thumb.Inset(1));
    FrameBox(c, thumb, colors::kBlack);
}

// The border fill covers the whole box, so the caller must clip the client area out of the canvas
// unless the window is minimized.
void DrawFrame(Canvas& c, Window& w) {
    if (w.minimized) {
        DrawMinimized(c, w);
        return;
    }
    Box b{0, 0, w.rect.W(), w.rect.H()};
    int f = FrameWidth(w);
    HWND top = TopLevelOf(w.hwnd);
    bool active =
        !IsChild(w) && (ActiveWindow() == w.hwnd || (top == w.hwnd && ActiveWindow() == w.hwnd));
    if (f > 1) {
        DrawThickFrame(c, b, f, !(w.style & WS_THICKFRAME), active);
    } else if (f == 1) {
        FrameBox(c, b, colors::kBlack);
    }
    Box inner = b.Inset(f);
    if ((w.style & WS_CAPTION) == WS_CAPTION) {
        // One row less than the caption height, because DrawCaption draws its line on the row
        // below.
        Box cap{inner.l, inner.t, inner.r, inner.t + CaptionHeight(w) - 1};
        DrawCaption(c, w, cap, active);
        inner.t += CaptionHeight(w);
    }
    if (MenuBarHeight(w)) {
        Box bar{inner.l, inner.t, inner.r, inner.t + MenuBarHeight(w) - 1};
        DrawMenuBar(c, w.hwnd, bar);
        HLine(c, inner.l, inner.r, bar.b, colors::kBlack);
    }
    // BarBox and ClientScreenBox answer in screen coordinates, so the window's corner is
    // subtracted to suit this canvas.
    Box wb = WindowScreenBox(w);
    bool enabled = !(w.style & WS_DISABLED);
    bool hs = (w.style & WS_HSCROLL) && w.hbar.Shown();
    bool vs = (w.style & WS_VSCROLL) && w.vbar.Shown();
    if (vs) {
        DrawScrollBar(c, BarBox(w, false).Offset(-wb.l, -wb.t), false, w.vbar, enabled);
    }
    if (hs) {
        DrawScrollBar(c, BarBox(w, true).Offset(-wb.l, -wb.t), true, w.hbar, enabled);
    }
    // With both bars present, the square where they meet belongs to neither and is filled here.
    if (hs && vs) {
        Box cb = ClientScreenBox(w).Offset(-wb.l, -wb.t);
        FillBox(c, {cb.r + 1, cb.b + 1, cb.r + kBar - 1, cb.b + kBar - 1}, colors::kLightGray);
    }
}

// Takes screen coordinates. On a bar of 151 with the thumb at 42 to 59, offset 10 is line up, 30
// page up, 50 a drag, 80 page down and 140 line down. The arrows are tested first, so they win on
// a bar too short for a thumb.
void HandleScrollBarClick(HWND hwnd, bool horizontal, int x, int y) {
    Window* w = FindWindow(hwnd);
    if (!w) {
        return;
    }
    Box bar = BarBox(*w, horizontal);
    const ScrollBarState& s = horizontal ? w->hbar : w->vbar;
    int length = horizontal ? bar.W() : bar.H();
    int along = horizontal ? x - bar.l : y - bar.t;
    UINT msg = horizontal ? WM_HSCROLL : WM_VSCROLL;
    int start = 0, size = 0;
    ThumbSpan(length, s, start, size);
    UINT code;
    if (along < kBar) {
        code = SB_LINEUP;
    } else if (along >= length - kBar) {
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
        // Runs input until the drag ends or waiting fails. The hook points at a local object, so
        // it must be cleared before this block is left.
        while (!drag.done && WaitForInputAndTranslate()) {
        }
        SetInputHook(nullptr);
        return;
    }
    SendMsg(hwnd, msg, code, 0);
    SendMsg(hwnd, msg, SB_ENDSCROLL, 0);
}

}  // namespace detail

using namespace detail;

int SetScrollPos(HWND window, int bar, int pos, BOOL redraw) {
    ScrollBarState* s = BarOf(window, bar);
    if (!s) {
        return 0;
    }
    int old = s->pos;
    // The inner max keeps the upper bound from falling below the lower one, which std::clamp
    // requires.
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
    // Must be read before the range changes, as it is compared with the new state below.
    bool was = s->Shown();
    s->minPos = std::clamp(minPos, -kScrollBarLimit, kScrollBarLimit);
    // A maximum below the minimum collapses onto it: 10 and 5 become 10 and 10. The limit keeps
    // positions within a signed 16-bit word, which is how the drag messages carry them.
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

// Each case acts through ordinary calls and messages, so a window procedure can intercept a step:
// Alt+F4 becomes WM_SYSCOMMAND, then WM_CLOSE, then DestroyWindow.
LRESULT DefWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    Window* w = FindWindow(window);
    if (!w) {
        return 0;
    }
    switch (message) {
        case WM_CLOSE:
            DestroyWindow(window);
            return 0;
        // BeginPaint clears the invalid area. Without this pair, NextWindowToPaint would keep
        // choosing a window that ignores WM_PAINT.
        case WM_PAINT: {
            PAINTSTRUCT ps;
            BeginPaint(window, &ps);
            EndPaint(window, &ps);
            return 0;
        }
        case WM_ERASEBKGND: {
            HBRUSH b = w->cls ? w->cls->wc.hbrBackground : 0;
            if (!b) {
                // Zero tells BeginPaint that nothing was erased, so fErase stays set for the
                // program.
                return 0;
            }
            RECT r;
            GetClientRect(window, &r);
            FillRect(static_cast<HDC>(wParam), &r, b);
            return 1;
        }
        case WM_SYSCHAR: {
            HWND top = TopLevelOf(window);
            Window* tw = FindWindow(top);
            char ch = static_cast<char>(wParam);
            if (ch == ' ') {
                TrackSystemMenu(top, true);
            } else if (tw && tw->menu) {
                TrackMenuBarKey(top, ch);
            }
            return 0;
        }
        case WM_SYSKEYDOWN: {
            HWND top = TopLevelOf(window);
            Window* tw = FindWindow(top);
            if (wParam == VK_F4) {
                SendMsg(top, WM_SYSCOMMAND, SC_CLOSE, 0);
            } else if (wParam == VK_F10 && tw && tw->menu) {
                TrackMenuBar(top);
            }
            return 0;
        }
        case WM_SYSCOMMAND:
            // The low four bits are reserved for the system's own use and are masked off: 0xF012
            // is handled as SC_MOVE, 0xF010.
            switch (wParam & 0xFFF0) {
                case SC_CLOSE:
                    SendMsg(window, WM_CLOSE, 0, 0);
                    break;
                case SC_MINIMIZE:
                    ShowWindow(window, SW_MINIMIZE);
                    break;
                case SC_MAXIMIZE:
                    ShowWindow(window, SW_SHOWMAXIMIZED);
                    break;
                case SC_RESTORE:
                    ShowWindow(window, SW_RESTORE);
                    break;
                case SC_MOVE:
                    TrackKeyboardMoveOrSize(window, false);
                    break;
                case SC_SIZE:
                    TrackKeyboardMoveOrSize(window, true);
                    break;
                case SC_KEYMENU:
                    TrackMenuBarKey(window, static_cast<char>(lParam));
                    break;
                default:
                    break;
            }
            return 0;
        case WM_SETCURSOR: {
            HCURSOR c = w->cls ? w->cls->wc.hCursor : 0;
            if (c) {
                SetCursor(c);
            }
            return 1;
        }
        default:
            return 0;
    }
}

}  // namespace win
