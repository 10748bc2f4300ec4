// One-line edit controls: the text with its caret, scrolled so the caret stays in sight; all
// of it selected when the edit gets the focus, so typing replaces it; the caret keys, Delete
// and Backspace; EN_CHANGE to the parent on every change.
#include <algorithm>

#include "platform/win/controls_internal.h"
#include "platform/win/windows.h"

namespace win::detail {

namespace {

constexpr int kEditPad = 3;
constexpr size_t kEditLimit = 255;  // characters a one-line edit takes
constexpr char kDeleteChar = 0x7F;
constexpr unsigned char kFirstPrintable = 0x20;

// The caret keys of a one-line edit. With the whole text selected, Left and Home go to its
// start, Right and End to its end, and Delete clears it.
void EditKey(Window& w, UINT key) {
    const size_t len = w.editText.size();
    size_t caret = std::min(w.caret, len);
    const bool all = w.selectAll && len > 0;
    switch (key) {
        case VK_LEFT:
            caret = all ? 0 : (caret > 0 ? caret - 1 : 0);
            break;
        case VK_RIGHT:
            caret = all ? len : std::min(len, caret + 1);
            break;
        case VK_HOME:
            caret = 0;
            break;
        case VK_END:
            caret = len;
            break;
        case VK_DELETE:
            if (all) {
                w.editText.clear();
                caret = 0;
            } else if (caret < len) {
                w.editText.erase(caret, 1);
            }
            w.text = w.editText;
            break;
        default:
            return;
    }
    w.caret = caret;
    w.selectAll = false;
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
    const bool replace = w.selectAll && !w.editText.empty();
    if (replace) {
        w.editText.clear();
    }
    w.caret = std::min(w.caret, w.editText.size());
    if (ch == '\b') {
        if (!replace && w.caret > 0) {
            w.editText.erase(--w.caret, 1);
        }
    } else if (w.editText.size() < kEditLimit) {
        w.editText.insert(w.caret++, 1, ch);
    }
    w.selectAll = false;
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
    int tw = TextWidth(w.editText);
    int cx = TextWidth(w.editText.substr(0, std::min(w.caret, w.editText.size())));
    int x = b.l + kEditPad;
    if (x + cx > b.r - kEditPad) {
        x = b.r - kEditPad - cx;
    }
    if (focus && w.selectAll && !w.editText.empty()) {
        FillBox(c, {x, ty, x + tw, ty + kFontHeight}, colors::kNavy);
        DrawString(c, x, ty, w.editText, colors::kWhite);
    } else {
        DrawString(c, x, ty, w.editText, colors::kBlack);
        if (focus && CaretShown(w)) {
            VLine(c, x + cx, ty, ty + kFontHeight, colors::kBlack);
        }
    }
}

LRESULT EditProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    Window* w = FindWindow(hwnd);
    if (!w) {
        return 0;
    }
    switch (msg) {
        case WM_SETFOCUS:
            w->selectAll = true;
            return ControlDefProc(hwnd, msg, wp, lp);
        case WM_GETDLGCODE:
            return DLGC_WANTCHARS | DLGC_WANTARROWS;
        case WM_LBUTTONDOWN:
            SetFocus(hwnd);
            if (Window* again = FindWindow(hwnd)) {
                again->selectAll = false;
                again->caret = again->editText.size();
            }
            return 0;
        case WM_KEYDOWN:
            EditKey(*w, static_cast<UINT>(wp));
            return 0;
        case WM_CHAR:
            EditChar(*w, static_cast<char>(wp));
            return 0;
        default:
            return ControlDefProc(hwnd, msg, wp, lp);
    }
}

}  // namespace win::detail
