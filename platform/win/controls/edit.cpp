// One-line edit controls: the text with its caret, scrolled so the caret stays in sight; all
// of it selected when the edit gets the focus, so typing replaces it; the caret keys, with Shift
// to select, Delete and Backspace; EN_CHANGE to the parent on every change.
#include <algorithm>

#include "platform/win/controls/classes.h"
#include "platform/win/controls/control.h"
#include "platform/win/gdi/canvas.h"
#include "platform/win/gdi/font.h"
#include "platform/win/gdi/geometry.h"
#include "platform/win/user/caret.h"
#include "platform/win/user/window.h"
#include "platform/win/windows.h"

namespace win::detail {

namespace {

constexpr int kEditPad = 3;
constexpr size_t kEditLimit = 255;  // characters a one-line edit takes
constexpr char kDeleteChar = 0x7F;
constexpr unsigned char kFirstPrintable = 0x20;

size_t SelStart(const Window& w) { return std::min({w.anchor, w.caret, w.editText.size()}); }
size_t SelEnd(const Window& w) { return std::min(std::max(w.anchor, w.caret), w.editText.size()); }

// Takes the selected text out; the caret stays where it began.
void DeleteSelection(Window& w) {
    const size_t from = SelStart(w);
    w.editText.erase(from, SelEnd(w) - from);
    w.caret = w.anchor = from;
}

// The caret keys of a one-line edit. With Shift held they move the caret and leave the anchor,
// so the selection grows or shrinks (Shift+Home selects to the start, Shift+End to the end);
// without it Left and Right first collapse a selection to its start or end, and Delete
// clears what is selected.
void EditKey(Window& w, UINT key) {
    const size_t len = w.editText.size();
    const bool selected = SelStart(w) < SelEnd(w);
    const bool shift = GetKeyState(VK_SHIFT) < 0;
    size_t caret = std::min(w.caret, len);
    switch (key) {
        case VK_LEFT:
            caret = selected && !shift ? SelStart(w) : (caret > 0 ? caret - 1 : 0);
            break;
        case VK_RIGHT:
            caret = selected && !shift ? SelEnd(w) : std::min(len, caret + 1);
            break;
        case VK_HOME:
            caret = 0;
            break;
        case VK_END:
            caret = len;
            break;
        case VK_DELETE:
            if (selected) {
                DeleteSelection(w);
            } else if (caret < len) {
                w.editText.erase(caret, 1);
            }
            w.text = w.editText;
            caret = w.caret = std::min(w.caret, w.editText.size());
            break;
        default:
            return;
    }
    w.caret = caret;
    if (!shift || key == VK_DELETE) {
        w.anchor = caret;
    }
    InvalidateRect(w.hwnd, nullptr, FALSE);
    if (key == VK_DELETE) {
        NotifyParent(w, EN_CHANGE);
    }
}

// A typed character: typing over a selected text replaces it; Backspace on it only deletes it.
void EditChar(Window& w, char ch) {
    const bool printable = static_cast<unsigned char>(ch) >= kFirstPrintable && ch != kDeleteChar;
    if (ch != '\b' && !printable) {
        return;
    }
    const bool replace = SelStart(w) < SelEnd(w);
    if (replace) {
        DeleteSelection(w);
    }
    w.caret = std::min(w.caret, w.editText.size());
    if (ch == '\b') {
        if (!replace && w.caret > 0) {
            w.editText.erase(--w.caret, 1);
        }
    } else if (w.editText.size() < kEditLimit) {
        w.editText.insert(w.caret++, 1, ch);
    }
    w.anchor = w.caret;
    w.text = w.editText;
    InvalidateRect(w.hwnd, nullptr, FALSE);
    NotifyParent(w, EN_CHANGE);
}

}  // namespace

void PaintEdit(Window& w, Canvas& c, Box b) {
    FillBox(c, b, colors::kWhite);
    bool focus = GetFocus() == w.hwnd;
    int ty = b.t + (b.H() - kFontHeight) / 2;
    // The text scrolls left when the caret would pass the right edge, so it is always seen.
    int cx = TextWidth(w.editText.substr(0, std::min(w.caret, w.editText.size())));
    int x = b.l + kEditPad;
    if (x + cx > b.r - kEditPad) {
        x = b.r - kEditPad - cx;
    }
    DrawString(c, x, ty, w.editText, colors::kBlack);
    const size_t from = SelStart(w), to = SelEnd(w);
    if (focus && from < to) {
        // The selection in white on navy over the plain text.
        int sx = x + TextWidth(w.editText.substr(0, from));
        const std::string part = w.editText.substr(from, to - from);
        FillBox(c, {sx, ty, sx + TextWidth(part), ty + kFontHeight}, colors::kNavy);
        DrawString(c, sx, ty, part, colors::kWhite);
    } else if (focus && CaretShown(w)) {
        VLine(c, x + cx, ty, ty + kFontHeight, colors::kBlack);
    }
}

LRESULT EditProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    Window* w = FindWindow(hwnd);
    if (!w) {
        return 0;
    }
    switch (msg) {
        case WM_SETFOCUS:
            w->anchor = 0;  // all of it selected, so typing replaces it
            w->caret = w->editText.size();
            return ControlDefProc(hwnd, msg, wp, lp);
        case WM_GETDLGCODE:
            return DLGC_WANTCHARS | DLGC_WANTARROWS;
        case WM_LBUTTONDOWN:
            SetFocus(hwnd);
            if (Window* again = FindWindow(hwnd)) {
                again->caret = again->anchor = again->editText.size();
            }
            return 0;
        case WM_KEYDOWN:
            EditKey(*w, static_cast<UINT>(wp));
            if (Window* again = FindWindow(hwnd)) {
                CaretTouched(*again);
            }
            return 0;
        case WM_CHAR:
            EditChar(*w, static_cast<char>(wp));
            if (Window* again = FindWindow(hwnd)) {
                CaretTouched(*again);
            }
            return 0;
        default:
            return ControlDefProc(hwnd, msg, wp, lp);
    }
}

}  // namespace win::detail
