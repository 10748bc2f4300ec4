// The standard controls' common ground: the messages every control answers alike, the look
// they share, and the painter chosen by class. Each class has its own unit with its own window
// procedure (button, static_control, edit, listbox); a SCROLLBAR control is only its gray
// trough and needs no more than these common answers. The BWCC classes differ from the
// standard ones only in paint.
#include "platform/win/bwcc.h"
#include "platform/win/controls/classes.h"
#include "platform/win/controls/control.h"
#include "platform/win/gdi/canvas.h"
#include "platform/win/gdi/gdi.h"
#include "platform/win/gdi/geometry.h"
#include "platform/win/kernel/names.h"
#include "platform/win/user/dialogs.h"
#include "platform/win/user/window.h"
#include "platform/win/windows.h"

namespace win::detail {

bool IsButtonClass(const Window& w) {
    return EqualNoCase(w.className, "BUTTON") || EqualNoCase(w.className, BUTTON_CLASS);
}

bool IsStaticClass(const Window& w) {
    return EqualNoCase(w.className, "STATIC") || EqualNoCase(w.className, STATIC_CLASS);
}

Pixel ParentBackground(const Window& w) {
    Window* p = FindWindow(w.parent);
    if (!p || !p->cls) {
        return colors::kLightGray;
    }
    bool hollow = false;
    Pixel px = BrushPixel(p->cls->wc.hbrBackground, &hollow);
    if (EqualNoCase(p->className, kPlainDialogClass)) {
        return colors::kWhite;
    }
    return hollow ? colors::kLightGray : px;
}

void FocusRect(Canvas& c, Box b, Pixel p) {
    for (int x = b.l; x < b.r; x += 2) {
        PutPixel(c, x, b.t, p);
        PutPixel(c, x, b.b - 1, p);
    }
    for (int y = b.t; y < b.b; y += 2) {
        PutPixel(c, b.l, y, p);
        PutPixel(c, b.r - 1, y, p);
    }
}

void NotifyParent(Window& w, UINT code) {
    if (!w.parent) {
        return;
    }
    SendMsg(w.parent, WM_COMMAND, static_cast<WPARAM>(w.id),
            MAKELPARAM(w.hwnd, static_cast<WORD>(code)));
}

namespace {

// The painter chosen by class; the BWCC classes paint in their own style.
void PaintControl(HWND hwnd, Canvas& c) {
    Window* w = FindWindow(hwnd);
    if (!w) {
        return;
    }
    Box b = ClientBoxInWindow(*w);
    b = {0, 0, b.W(), b.H()};
    if (IsBwccClass(w->className)) {
        PaintBwccControl(*w, c);
    } else if (IsButtonClass(*w)) {
        PaintButton(*w, c, b);
    } else if (IsStaticClass(*w)) {
        PaintStatic(*w, c, b);
    } else if (EqualNoCase(w->className, "EDIT")) {
        PaintEdit(*w, c, b);
    } else if (EqualNoCase(w->className, "LISTBOX")) {
        PaintListBox(*w, c, b);
    } else {
        FillBox(c, b, colors::kLightGray);
    }
}

}  // namespace

LRESULT ControlDefProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    Window* w = FindWindow(hwnd);
    if (!w) {
        return 0;
    }
    switch (msg) {
        case WM_CREATE:
            w->editText = w->text;
            w->caret = w->editText.size();
            return 0;
        case WM_ERASEBKGND:
            return 1;
        case WM_PAINT: {
            PAINTSTRUCT ps;
            BeginPaint(hwnd, &ps);
            if (Window* again = FindWindow(hwnd)) {
                Canvas c = CanvasForClient(*again);
                Box client = ClientScreenBox(*again);
                c.clip = IntersectRegion(c.clip, ToBox(ps.rcPaint).Offset(client.l, client.t));
                PaintControl(hwnd, c);
            }
            EndPaint(hwnd, &ps);
            return 0;
        }
        case WM_SETFOCUS:
        case WM_KILLFOCUS:
        case WM_ENABLE:
            InvalidateRect(hwnd, nullptr, FALSE);
            return 0;
        case WM_GETDLGCODE:
            return DLGC_STATIC;
        case WM_SETTEXT:
            return 0;  // pointers do not fit LPARAM: SetWindowText sets the text
        case WM_LBUTTONDOWN:
            SetFocus(hwnd);
            return 0;
        case WM_MOUSEMOVE:
        case WM_LBUTTONUP:
        case WM_KEYDOWN:
        case WM_CHAR:
            return 0;
        default:
            return DefWindowProc(hwnd, msg, wp, lp);
    }
}

}  // namespace win::detail
