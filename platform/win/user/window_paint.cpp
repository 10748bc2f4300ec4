// Painting: invalid areas of windows and of the desktop, painted in order (frames, the desktop
// and erased backgrounds first, then WM_PAINT of each client, back to front), the canvases the
// layer draws frames and clients with, and BeginPaint/EndPaint.
#include <algorithm>

#include "platform/win/gdi/canvas.h"
#include "platform/win/gdi/gdi.h"
#include "platform/win/gdi/geometry.h"
#include "platform/win/user/desktop.h"
#include "platform/win/user/window.h"
#include "platform/win/user/window_table.h"
#include "platform/win/windows.h"

namespace win {
namespace detail {

namespace {

// Marks the part of a window and its children that a screen box touches. A hidden window, or one
// the box misses, ends the walk, since its children do not show outside it.
void InvalidateUnder(Window& wnd, const Box& box) {
    if (!(wnd.style & WS_VISIBLE)) {
        return;
    }
    Box wb = WindowScreenBox(wnd);
    if (Intersect(wb, box).Empty()) {
        return;
    }
    wnd.frameDirty = true;
    Box cb = ClientScreenBox(wnd);
    Box overlap = Intersect(cb, box);
    if (!overlap.Empty()) {
        // The invalid area is kept in client coordinates, so the overlap is moved from the screen
        // to the client's corner.
        Box local = overlap.Offset(-cb.l, -cb.t);
        // One box holds the invalid area, so it grows to surround both parts and may cover pixels
        // that did not change.
        wnd.invalid = wnd.hasInvalid ? Union(wnd.invalid, local) : local;
        wnd.hasInvalid = true;
        wnd.erase = true;
    }
    for (HWND ch : wnd.children) {
        if (Window* cw = FindWindow(ch)) {
            InvalidateUnder(*cw, box);
        }
    }
}

}  // namespace

// Windows that lie covered are marked as well; the visible region cuts their drawing down when
// they paint.
void InvalidateScreenBox(const Box& box) {
    if (box.Empty()) {
        return;
    }
    Table().desktopDirty.push_back(box);
    for (HWND hwnd : Table().topLevel) {
        if (Window* wnd = FindWindow(hwnd)) {
            InvalidateUnder(*wnd, box);
        }
    }
}

void UpdateNonClient() {
    WindowTable& table = Table();
    if (!table.desktopDirty.empty()) {
        Region region = table.desktopDirty;
        table.desktopDirty.clear();
        // What is left after every visible top-level window is cut out is the bare desktop, so
        // filling it does not paint over a window.
        for (HWND hwnd : table.topLevel) {
            Window* wnd = FindWindow(hwnd);
            if (wnd && (wnd->style & WS_VISIBLE)) {
                region = SubtractFromRegion(region, WindowScreenBox(*wnd));
            }
        }
        Canvas desktop;
        desktop.surface = &Screen();
        desktop.clip = region;
        FillBox(desktop, {0, 0, ScreenWidth(), ScreenHeight()}, colors::kDesktop);
    }
    // Frames of every window that needs one, parents before children.
    std::vector<HWND> todo(table.topLevel.begin(), table.topLevel.end());
    // The list grows while it is walked, so this goes by index; an iterator would break when
    // push_back moves the storage.
    for (size_t i = 0; i < todo.size(); ++i) {
        Window* wnd = FindWindow(todo[i]);
        if (!wnd) {
            continue;
        }
        for (HWND ch : wnd->children) {
            todo.push_back(ch);
        }
        if (!wnd->frameDirty) {
            continue;
        }
        // The mark is cleared even if the window turns out to be hidden. ShowWindow marks the
        // window and its children again when it appears.
        wnd->frameDirty = false;
        if (!ShownChain(*wnd)) {
            continue;
        }
        Canvas canvas = CanvasForWindow(*wnd);
        if (!wnd->minimized) {
            // Keeps the frame's drawing off the client area, which is painted through WM_PAINT.
            canvas.clip = SubtractFromRegion(canvas.clip, ClientScreenBox(*wnd));
        }
        DrawFrame(canvas, *wnd);
    }
}

// Goes level by level, back to front within each list, so a parent is painted before its children.
// The window found stays marked; BeginPaint clears it.
HWND NextWindowToPaint() {
    std::vector<HWND> todo(Table().topLevel.begin(), Table().topLevel.end());
    for (size_t i = 0; i < todo.size(); ++i) {
        Window* wnd = FindWindow(todo[i]);
        if (!wnd) {
            continue;
        }
        if (wnd->hasInvalid) {
            if (!ShownChain(*wnd) || wnd->minimized) {
                // Showing or restoring marks the whole window again, so dropping the area here
                // loses nothing.
                wnd->hasInvalid = false;
            } else {
                return wnd->hwnd;
            }
        }
        for (HWND ch : wnd->children) {
            todo.push_back(ch);
        }
    }
    return 0;
}

// The clip is in screen coordinates, while the origin is the client's corner. CanvasForWindow does
// the same from the window's corner, for frames.
Canvas CanvasForClient(const Window& wnd) {
    Canvas canvas;
    canvas.surface = &Screen();
    canvas.clip = ClientVisibleRegion(wnd);
    Box cb = ClientScreenBox(wnd);
    canvas.ox = cb.l;
    canvas.oy = cb.t;
    return canvas;
}

Canvas CanvasForWindow(const Window& wnd) {
    Canvas canvas;
    canvas.surface = &Screen();
    canvas.clip = WindowVisibleRegion(wnd);
    Box wb = WindowScreenBox(wnd);
    canvas.ox = wb.l;
    canvas.oy = wb.t;
    return canvas;
}

}  // namespace detail

using namespace detail;

// Window 0 means the whole screen, and a null rect the whole client area. The box is cut to the
// client, and nothing happens if none of it is left.
void InvalidateRect(HWND window, const RECT* rect, BOOL erase) {
    if (window == 0) {
        InvalidateScreenBox({0, 0, ScreenWidth(), ScreenHeight()});
        return;
    }
    Window* wnd = FindWindow(window);
    if (!wnd) {
        return;
    }
    Box client = ClientBoxInWindow(*wnd);
    Box whole{0, 0, client.W(), client.H()};
    Box box = rect ? Intersect(ToBox(*rect), whole) : whole;
    if (box.Empty()) {
        return;
    }
    wnd->invalid = wnd->hasInvalid ? Union(wnd->invalid, box) : box;
    wnd->hasInvalid = true;
    // A call without erase leaves an erase that is already pending in place.
    if (erase) {
        wnd->erase = true;
    }
}

// Paints at once by sending WM_PAINT directly, after any frames that are due. Nothing is sent if
// no area is invalid or the window cannot be seen.
void UpdateWindow(HWND window) {
    UpdateNonClient();
    Window* wnd = FindWindow(window);
    if (wnd && wnd->hasInvalid && ShownChain(*wnd) && !wnd->minimized) {
        SendMsg(window, WM_PAINT, 0, 0);
    }
}

// The DC is clipped to the part of the client that is both visible and invalid. EndPaint must be
// given the same paint structure, as it frees the DC held there.
HDC BeginPaint(HWND window, PAINTSTRUCT* paint) {
    Window* wnd = FindWindow(window);
    if (!wnd || !paint) {
        return 0;
    }
    UpdateNonClient();
    Box client = ClientBoxInWindow(*wnd);
    Box box = wnd->hasInvalid ? wnd->invalid : Box{};
    bool erase = wnd->erase;
    // Cleared before WM_ERASEBKGND goes out, so an area invalidated by that handler or later waits
    // for the next paint instead of being lost.
    wnd->hasInvalid = false;
    wnd->erase = false;
    Box cs = ClientScreenBox(*wnd);
    // The invalid box is in client coordinates and must be moved to the screen to meet the visible
    // region.
    Region clip = IntersectRegion(ClientVisibleRegion(*wnd), box.Offset(cs.l, cs.t));
    HDC dc = MakeWindowDC(window, clip, cs);
    *paint = PAINTSTRUCT{};
    paint->hdc = dc;
    // The window may have shrunk since the area was marked, so it is cut to the present client
    // size.
    paint->rcPaint = ToRect(Intersect(box, {0, 0, client.W(), client.H()}));
    paint->fErase = TRUE;
    if (erase && SendMsg(window, WM_ERASEBKGND, dc, 0)) {
        paint->fErase = FALSE;
    }
    return dc;
}

void EndPaint(HWND /*window*/, const PAINTSTRUCT* paint) {
    if (paint) {
        FreeDC(paint->hdc);
    }
}

// Window 0 gives a DC for the whole screen, not cut by the windows on it. For a window the clip is
// its whole visible client, not just the invalid part as in BeginPaint.
HDC GetDC(HWND window) {
    if (window == 0) {
        DeviceContext dc;
        dc.kind = DcKind::Screen;
        dc.clip = {Box{0, 0, ScreenWidth(), ScreenHeight()}};
        return NewDC(std::move(dc));
    }
    Window* w = FindWindow(window);
    if (!w) {
        return 0;
    }
    return MakeWindowDC(window, ClientVisibleRegion(*w), ClientScreenBox(*w));
}

int ReleaseDC(HWND /*window*/, HDC dc) {
    DeviceContext* d = FindDC(dc);
    // A memory DC is refused with 0 and not freed, since GetDC does not make that kind.
    if (!d || d->kind == DcKind::Memory) {
        return 0;
    }
    FreeDC(dc);
    return 1;
}

}  // namespace win
