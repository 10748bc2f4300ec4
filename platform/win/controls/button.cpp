// Push buttons (BUTTON, and BorBtn of the custom-control library): pressed while the left
// button is held over them with the mouse captured, clicked when it is let go inside or when
// Space is pressed; the click is a BN_CLICKED to the parent.
#include "platform/win/bwcc.h"
#include "platform/win/controls/classes.h"
#include "platform/win/controls/control.h"
#include "platform/win/gdi/canvas.h"
#include "platform/win/gdi/font.h"
#include "platform/win/gdi/geometry.h"
#include "platform/win/kernel/names.h"
#include "platform/win/user/window.h"
#include "platform/win/windows.h"

namespace win::detail {

namespace {

// Mouse messages drive two flags in the window, tracking from press to release and pressed while
// the pointer is inside, and a release with both set becomes a click. ButtonProc changes the flags
// and invalidates, and PaintButton later draws the sunken or raised look from pressed. A click
// runs the parent's handler at once, and that may destroy the button, so the handle is saved first
// and looked up again before the repaint.
void Click(Window& w) {
    HWND h = w.hwnd;
    NotifyParent(w, BN_CLICKED);
    if (Window* again = FindWindow(h)) {
        InvalidateRect(again->hwnd, nullptr, FALSE);
    }
}

bool PointInClient(const Window& w, LPARAM lp) {
    Box client = ClientBoxInWindow(w);
    // Captured moves can lie left of or above the client area, so each half is read as a signed
    // 16-bit number: 0xFFFF is -1, not 65535, and fails the test.
    int x = static_cast<int16_t>(LOWORD(static_cast<DWORD>(lp)));
    int y = static_cast<int16_t>(HIWORD(static_cast<DWORD>(lp)));
    return x >= 0 && y >= 0 && x < client.W() && y < client.H();
}

}  // namespace

void PaintButton(Window& w, Canvas& c, Box b) {
    bool def = ControlKind(w) == BS_DEFPUSHBUTTON;
    bool focus = GetFocus() == w.hwnd;
    FillBox(c, b, ParentBackground(w));
    // Rounded black outline, thicker on the default button.
    Box face = b;
    // The lines stop one pixel short of each corner, so the parent's background shows there and
    // the outline looks round.
    HLine(c, face.l + 1, face.r - 1, face.t, colors::kBlack);
    HLine(c, face.l + 1, face.r - 1, face.b - 1, colors::kBlack);
    VLine(c, face.l, face.t + 1, face.b - 1, colors::kBlack);
    VLine(c, face.r - 1, face.t + 1, face.b - 1, colors::kBlack);
    face = face.Inset(1);
    if (def || focus) {
        FrameBox(c, face, colors::kBlack);
        face = face.Inset(1);
    }
    FillBox(c, face, colors::kLightGray);
    if (w.pressed) {
        Bevel(c, face, colors::kDarkGray, colors::kLightGray, 1);
    } else {
        Bevel(c, face, colors::kWhite, colors::kDarkGray, 2);
    }
    std::string label = StripMnemonic(w.text);
    // The width is taken without the mnemonic mark, which takes no room on screen. In a button 80
    // wide a label of 30 starts at 25, or at 26 while pressed.
    int tw = TextWidth(label);
    int off = w.pressed ? 1 : 0;
    int tx = b.l + (b.W() - tw) / 2 + off, ty = b.t + (b.H() - kFontHeight) / 2 + off;
    if (w.style & WS_DISABLED) {
        DrawGrayString(c, tx, ty, w.text, true, false);
    } else {
        DrawString(c, tx, ty, w.text, colors::kBlack, false, true);
    }
    if (focus) {
        FocusRect(c, {tx - 2, ty - 1, tx + tw + 2, ty + kFontHeight + 1});
    }
}

LRESULT ButtonProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    Window* found = FindWindow(hwnd);
    if (!found) {
        return 0;
    }
    Window& w = *found;
    switch (msg) {
        case WM_CREATE:
            ControlDefProc(hwnd, msg, wp, lp);
            if (EqualNoCase(w.className, BUTTON_CLASS) && (w.style & BBS_BITMAP)) {
                // The bitmap's resource id is a fixed base plus the control's id. PaintBorBtn
                // draws a text face instead while w.face is zero.
                WORD face = static_cast<WORD>(kBitmapButtonFaceBase + w.id);
                w.face = LoadBitmap(ProgramInstance(), MAKEINTRESOURCE(face));
            }
            return 0;
        case WM_GETDLGCODE:
            return DLGC_BUTTON |
                   (ControlKind(w) == BS_DEFPUSHBUTTON ? DLGC_DEFPUSHBUTTON : DLGC_UNDEFPUSHBUTTON);
        case WM_LBUTTONDOWN: {
            // Moving the focus sends messages whose handlers may destroy this button, so the
            // window is looked up again before its flags are set.
            SetFocus(hwnd);
            Window* again = FindWindow(hwnd);
            if (!again) {
                return 0;
            }
            again->pressed = true;
            again->tracking = true;
            SetCapture(hwnd);
            InvalidateRect(hwnd, nullptr, FALSE);
            return 0;
        }
        case WM_MOUSEMOVE:
            // Repaints only when the pointer crosses the edge during a press that began here;
            // plain moves change nothing.
            if (w.tracking && PointInClient(w, lp) != w.pressed) {
                w.pressed = !w.pressed;
                InvalidateRect(hwnd, nullptr, FALSE);
            }
            return 0;
        case WM_LBUTTONUP:
            if (w.tracking) {
                w.tracking = false;
                ReleaseCapture();
                // The inside state is saved before it is cleared, so the button is already
                // released when the parent is told. Click comes last because w may be gone after
                // it.
                bool fire = w.pressed;
                w.pressed = false;
                InvalidateRect(hwnd, nullptr, FALSE);
                if (fire) {
                    Click(w);
                }
            }
            return 0;
        case WM_CHAR:
            if (static_cast<char>(wp) == ' ') {
                Click(w);
            }
            return 0;
        default:
            return ControlDefProc(hwnd, msg, wp, lp);
    }
}

}  // namespace win::detail
