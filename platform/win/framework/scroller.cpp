// The scroller: a window's scroll position and ranges in units, kept in step with its scroll
// bars, moving the paint origin, following the thumb live and scrolling by itself while the
// left button is held outside the window.
#include <algorithm>

#include "platform/win/owl.h"

namespace win {
namespace {

// Holds the scroll position in units, whatever the pixel size or the bar's own scale. Bar messages
// enter through HScroll and VScroll, and mouse moves through AutoScroll. ScrollTo clamps the
// target, stores it, sets the bars and repaints. BeginView then shifts the drawing origin by the
// stored position, so the window's Paint can draw as if nothing had scrolled. Page sizes come from
// the client area, so SetPageSize must run again after each resize.
constexpr LONG kBarLimit = 32767;

// Scroll positions beyond what a scroll bar holds are scaled onto its 0..32767.
int ToBar(LONG pos, LONG range) {
    if (range <= kBarLimit) {
        return static_cast<int>(pos);
    }
    // The product is taken in 64 bits, since position times 32767 can overflow a LONG. With a
    // range of 65534, position 40000 becomes 20000 on the bar.
    return static_cast<int>((static_cast<int64_t>(pos) * kBarLimit) / range);
}
LONG FromBar(int pos, LONG range) {
    if (range <= kBarLimit) {
        return pos;
    }
    // The inverse of ToBar, with rounding down both ways. With a range of 65534, positions 40000
    // and 40001 both become 20000 on the bar, and 20000 comes back as 40000.
    return static_cast<LONG>((static_cast<int64_t>(pos) * range) / kBarLimit);
}

}  // namespace

TScroller::TScroller(TWindow* window, int xUnit, int yUnit, LONG xRange, LONG yRange)
    : Window(window),
      XRange(std::max<LONG>(0, xRange)),
      YRange(std::max<LONG>(0, yRange)),
      XUnit(std::max(1, xUnit)),
      YUnit(std::max(1, yUnit)) {
    // The style bits are read once, here, so the window's Attr.Style must be complete before its
    // scroller is made.
    HasHScrollBar = window && (window->Attr.Style & WS_HSCROLL) ? TRUE : FALSE;
    HasVScrollBar = window && (window->Attr.Style & WS_VSCROLL) ? TRUE : FALSE;
}

TScroller::~TScroller() = default;

void TScroller::SetPageSize() {
    if (!Window || !Window->HWindow) {
        return;
    }
    RECT r;
    GetClientRect(Window->HWindow, &r);
    // Only whole units count, and a page is at least one unit, so paging still moves in a tiny
    // window. A client width of 645 with 8-pixel units gives 80.
    XPage = std::max(1, (r.right - r.left) / XUnit);
    YPage = std::max(1, (r.bottom - r.top) / YUnit);
}

void TScroller::SetSBarRange() {
    if (!Window || !Window->HWindow) {
        return;
    }
    HWND h = Window->HWindow;
    if (HasHScrollBar) {
        SetScrollRange(h, SB_HORZ, 0, static_cast<int>(std::min(XRange, kBarLimit)), FALSE);
        SetScrollPos(h, SB_HORZ, ToBar(XPos, XRange), TRUE);
    }
    if (HasVScrollBar) {
        SetScrollRange(h, SB_VERT, 0, static_cast<int>(std::min(YRange, kBarLimit)), FALSE);
        SetScrollPos(h, SB_VERT, ToBar(YPos, YRange), TRUE);
    }
}

void TScroller::SetRange(LONG xRange, LONG yRange) {
    XRange = std::max<LONG>(0, xRange);
    YRange = std::max<LONG>(0, yRange);
    // The bars take the new range first, then ScrollTo pulls the position inside it. If the range
    // shrinks from 50 to 30 while the position is 50, it ends at 30.
    SetSBarRange();
    ScrollTo(XPos, YPos);
}

void TScroller::ScrollTo(LONG x, LONG y) {
    LONG nx = std::clamp<LONG>(x, 0, XRange);
    LONG ny = std::clamp<LONG>(y, 0, YRange);
    bool moved = nx != XPos || ny != YPos;
    // The position is stored even without a window, and SetSBarRange passes it to the bars once
    // the window exists.
    XPos = nx;
    YPos = ny;
    if (!Window || !Window->HWindow) {
        return;
    }
    HWND h = Window->HWindow;
    if (HasHScrollBar) {
        SetScrollPos(h, SB_HORZ, ToBar(XPos, XRange), TRUE);
    }
    if (HasVScrollBar) {
        SetScrollPos(h, SB_VERT, ToBar(YPos, YRange), TRUE);
    }
    if (moved && AutoOrg) {
        InvalidateRect(h, nullptr, TRUE);
        // Painting at once, rather than when the queue runs empty, lets the view keep up with a
        // thumb being dragged.
        UpdateWindow(h);
    }
}

void TScroller::HScroll(UINT code, int thumbPos) {
    switch (code) {
        case SB_LINEUP:
            ScrollBy(-XLine, 0);
            break;
        case SB_LINEDOWN:
            ScrollBy(XLine, 0);
            break;
        case SB_PAGEUP:
            ScrollBy(-XPage, 0);
            break;
        case SB_PAGEDOWN:
            ScrollBy(XPage, 0);
            break;
        case SB_TOP:
            ScrollTo(0, YPos);
            break;
        case SB_BOTTOM:
            ScrollTo(XRange, YPos);
            break;
        case SB_THUMBTRACK:
            // With TrackMode off the view stays still during the drag and jumps when
            // SB_THUMBPOSITION arrives on release.
            if (TrackMode) {
                ScrollTo(FromBar(thumbPos, XRange), YPos);
            }
            break;
        case SB_THUMBPOSITION:
            ScrollTo(FromBar(thumbPos, XRange), YPos);
            break;
        default:
            break;
    }
}

void TScroller::VScroll(UINT code, int thumbPos) {
    switch (code) {
        case SB_LINEUP:
            ScrollBy(0, -YLine);
            break;
        case SB_LINEDOWN:
            ScrollBy(0, YLine);
            break;
        case SB_PAGEUP:
            ScrollBy(0, -YPage);
            break;
        case SB_PAGEDOWN:
            ScrollBy(0, YPage);
            break;
        case SB_TOP:
            ScrollTo(XPos, 0);
            break;
        case SB_BOTTOM:
            ScrollTo(XPos, YRange);
            break;
        case SB_THUMBTRACK:
            if (TrackMode) {
                ScrollTo(XPos, FromBar(thumbPos, YRange));
            }
            break;
        case SB_THUMBPOSITION:
            ScrollTo(XPos, FromBar(thumbPos, YRange));
            break;
        default:
            break;
    }
}

void TScroller::AutoScroll() {
    if (!AutoMode || !Window || !Window->HWindow) {
        return;
    }
    POINT p{};
    GetCursorPos(&p);
    ScreenToClient(Window->HWindow, &p);
    RECT r;
    GetClientRect(Window->HWindow, &r);
    LONG dx = 0, dy = 0;
    if (p.x < 0) {
        dx = p.x;
    } else if (p.x >= r.right) {
        // The first pixel past the edge counts as 1, because r.right itself already lies outside
        // the client area.
        dx = p.x - r.right + 1;
    }
    if (p.y < 0) {
        dy = p.y;
    } else if (p.y >= r.bottom) {
        dy = p.y - r.bottom + 1;
    }
    if (dx || dy) {
        // The further out the mouse is, the bigger the step. Division truncates toward zero, so
        // with 8-pixel units 20 pixels beyond the left edge scrolls by -2, and 5 pixels does not
        // scroll.
        ScrollBy(dx / XUnit, dy / YUnit);
    }
}

void TScroller::BeginView(HDC dc, PAINTSTRUCT& /*paint*/) {
    if (AutoOrg) {
        // At position 10 with 8-pixel units the origin moves to -80, so what Paint draws at x = 80
        // lands on the left edge of the window.
        SetViewportOrg(dc, static_cast<int>(-XPos * XUnit), static_cast<int>(-YPos * YUnit));
    }
}

void TScroller::EndView() {}

}  // namespace win
