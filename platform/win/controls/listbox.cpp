// List boxes: rows of text, one selected, scrolled by their own scroll bar; the arrow and page
// keys and a typed first letter move the selection, a click selects and a second click on the
// same row soon after is a double click (LBN_SELCHANGE and LBN_DBLCLK to the parent).
#include <algorithm>
#include <cctype>
#include <cstring>

#include "common/ascii.h"
#include "platform/win/controls/classes.h"
#include "platform/win/controls/control.h"
#include "platform/win/gdi/canvas.h"
#include "platform/win/gdi/font.h"
#include "platform/win/gdi/geometry.h"
#include "platform/win/kernel/names.h"
#include "platform/win/user/desktop.h"
#include "platform/win/user/window.h"
#include "platform/win/windows.h"

namespace win {
namespace detail {

namespace {

// Keeps the rows, the selected index (-1 for none) and the first row shown in the window itself,
// and turns input into changes of them. Clicks, keys and typed letters all end in SelectItem,
// which limits the index, scrolls it into sight and then tells the parent. Whatever changes the
// rows or the top row must call SyncListScroll, which brings the top back into range and moves the
// scroll bar. Notifications run the parent's handler at once, so they come last or are followed by
// a fresh lookup of the window.
constexpr int kListItemHeight = kFontHeight;
constexpr DWORD kDoubleClickTicks = 500;

int VisibleRows(const Window& w) {
    Box c = ClientBoxInWindow(w);
    // A row cut off at the bottom is not counted: a box three and a half rows high gives 3. At
    // least 1 is returned, so a very low box can still page and scroll.
    return std::max(1, c.H() / kListItemHeight);
}

void SyncListScroll(Window& w) {
    int rows = VisibleRows(w);
    // The last top row still fills the box: 10 items in 4 rows give 6. When everything fits it is
    // 0, which pins the list to its start.
    int maxTop = std::max(0, static_cast<int>(w.items.size()) - rows);
    w.top = std::clamp(w.top, 0, maxTop);
    if (w.style & WS_VSCROLL) {
        SetScrollRange(w.hwnd, SB_VERT, 0, maxTop, TRUE);
        // The window is looked up again after the range call, before its top row is read.
        if (Window* again = FindWindow(w.hwnd)) {
            SetScrollPos(again->hwnd, SB_VERT, again->top, TRUE);
        }
    }
}

void SelectItem(Window& w, int index, bool notify) {
    if (w.items.empty()) {
        return;
    }
    // Callers may pass an index past either end; it lands on the first or last row, which is how
    // paging stops at the ends.
    index = std::clamp(index, 0, static_cast<int>(w.items.size()) - 1);
    // Choosing the row already selected neither repaints nor notifies.
    if (index == w.sel) {
        return;
    }
    w.sel = index;
    int rows = VisibleRows(w);
    // Scrolls no further than needed. With 4 rows and top 0, selecting row 6 sets top to 3, so it
    // becomes the last row shown; a row above the top becomes the first.
    if (w.sel < w.top) {
        w.top = w.sel;
    }
    if (w.sel >= w.top + rows) {
        w.top = w.sel - rows + 1;
    }
    SyncListScroll(w);
    InvalidateRect(w.hwnd, nullptr, FALSE);
    // Told last, when selection, scroll position and repaint are settled, so the handler sees the
    // new state. Nothing after it touches w.
    if (notify && (w.style & LBS_NOTIFY)) {
        NotifyParent(w, LBN_SELCHANGE);
    }
}

void Click(Window& w, LPARAM lp) {
    int y = static_cast<int16_t>(HIWORD(static_cast<DWORD>(lp)));
    int index = w.top + y / kListItemHeight;
    // A click on the blank space under the last row changes nothing, not even the double click
    // memory.
    if (index >= static_cast<int>(w.items.size())) {
        return;
    }
    DWORD now = TickCount();
    // The unsigned difference stays right when the tick counter wraps round to zero between the
    // two clicks.
    bool doubleClick = w.lastClickIndex == index && now - w.lastClickTick < kDoubleClickTicks;
    // Stored before the notification, since w may not outlive it.
    w.lastClickTick = now;
    w.lastClickIndex = index;
    HWND hwnd = w.hwnd;
    SelectItem(w, index, true);
    if (doubleClick) {
        // The selection's handler may have destroyed the list, so the second notification goes out
        // only if the handle still finds a window.
        if (Window* again = FindWindow(hwnd); again && (again->style & LBS_NOTIFY)) {
            NotifyParent(*again, LBN_DBLCLK);
        }
    }
}

void Key(Window& w, WPARAM key) {
    int rows = VisibleRows(w);
    // With nothing selected, paging counts from row 0, while Up and Down both select row 0 itself.
    int sel = std::max(0, w.sel);
    switch (key) {
        case VK_UP:
            SelectItem(w, w.sel < 0 ? 0 : sel - 1, true);
            break;
        case VK_DOWN:
            SelectItem(w, w.sel < 0 ? 0 : sel + 1, true);
            break;
        case VK_HOME:
            SelectItem(w, 0, true);
            break;
        case VK_END:
            SelectItem(w, static_cast<int>(w.items.size()) - 1, true);
            break;
        case VK_PRIOR:
            // May go below zero: from row 2 with 5 rows shown it asks for -3, which SelectItem
            // turns into 0.
            SelectItem(w, sel - rows, true);
            break;
        case VK_NEXT:
            SelectItem(w, sel + rows, true);
            break;
        default:
            break;
    }
}

// A typed letter selects the next row that starts with it (directory rows in brackets by the
// letter inside).
void FirstLetter(Window& w, char ch) {
    // The cast matters because isprint is undefined for negative char values. Control characters
    // such as Enter stop here.
    if (!std::isprint(static_cast<unsigned char>(ch))) {
        return;
    }
    int n = static_cast<int>(w.items.size());
    for (int k = 1; k <= n; ++k) {
        // The search begins after the selected row and wraps, so typing a letter again steps
        // through its rows. With 5 rows and row 3 selected it tries 4, 0, 1, 2, 3. An empty list
        // never enters the loop, so n is not zero here.
        int i = (std::max(0, w.sel) + k) % n;
        const std::string& s = w.items[static_cast<size_t>(i)];
        size_t first = s.find_first_not_of("[");
        // A row that is empty or only brackets gives npos, which is not below its size, so it is
        // skipped before s[first] is read.
        if (first < s.size() && pcxkit::ToLowerAscii(s[first]) == pcxkit::ToLowerAscii(ch)) {
            SelectItem(w, i, true);
            break;
        }
    }
}

LRESULT ListMessage(Window& w, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
        case LB_RESETCONTENT:
            w.items.clear();
            w.sel = -1;
            w.top = 0;
            // With no items the top limit is 0, so the scroll bar shrinks to an empty range along
            // with the list.
            SyncListScroll(w);
            InvalidateRect(w.hwnd, nullptr, TRUE);
            return 0;
        case LB_GETCOUNT:
            return static_cast<LRESULT>(w.items.size());
        case LB_GETCURSEL:
            return w.sel;
        case LB_SETCURSEL:
            // An index of -1 is the usual way to clear the selection; it answers LB_ERR just as an
            // index past the end does.
            if (static_cast<int16_t>(wp) < 0 || wp >= w.items.size()) {
                w.sel = -1;
                InvalidateRect(w.hwnd, nullptr, FALSE);
                return LB_ERR;
            }
            // The program made this change itself, so the parent is not notified.
            SelectItem(w, wp, false);
            return w.sel;
        case LB_GETTEXTLEN:
            return wp < w.items.size() ? static_cast<LRESULT>(w.items[wp].size()) : LB_ERR;
        case WM_VSCROLL: {
            int rows = VisibleRows(w);
            switch (wp) {
                case SB_LINEUP:
                    // The top may leave its range in these cases; SyncListScroll below brings it
                    // back before anything is painted.
                    --w.top;
                    break;
                case SB_LINEDOWN:
                    ++w.top;
                    break;
                case SB_PAGEUP:
                    w.top -= rows;
                    break;
                case SB_PAGEDOWN:
                    w.top += rows;
                    break;
                case SB_THUMBTRACK:
                case SB_THUMBPOSITION:
                    // The thumb's position is the new top row, because the scroll range was set in
                    // rows.
                    w.top = static_cast<int16_t>(LOWORD(static_cast<DWORD>(lp)));
                    break;
                default:
                    return 0;
            }
            SyncListScroll(w);
            InvalidateRect(w.hwnd, nullptr, FALSE);
            return 0;
        }
        default:
            return 0;
    }
}

}  // namespace

void PaintListBox(Window& w, Canvas& c, Box b) {
    FillBox(c, b, colors::kWhite);
    bool focus = GetFocus() == w.hwnd;
    int rows = VisibleRows(w);
    // The focus sits on the selected row, or on the first one shown while nothing is selected,
    // so a list tabbed into shows it has the keyboard (an empty list on its first row).
    const int current = w.sel >= 0 ? w.sel : w.top;
    for (int r = 0; r < rows; ++r) {
        int i = w.top + r;
        Box item{b.l, b.t + r * kListItemHeight, b.r, b.t + (r + 1) * kListItemHeight};
        if (i >= static_cast<int>(w.items.size())) {
            if (focus && i == current) {
                FocusRect(c, item);
            }
            // The rows below stay white from the fill at the start.
            break;
        }
        bool sel = i == w.sel;
        if (sel) {
            FillBox(c, item, colors::kNavy);
        }
        DrawString(c, item.l + 2, item.t, w.items[static_cast<size_t>(i)],
                   sel ? colors::kWhite : colors::kBlack);
        if (focus && i == current) {
            // Drawn inverted, as Windows drew it: light dots on the selection's navy.
            FocusRect(c, item, sel ? colors::kNavy ^ colors::kWhite : colors::kBlack);
        }
    }
}

LRESULT ListBoxProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    Window* w = FindWindow(hwnd);
    if (!w) {
        return 0;
    }
    switch (msg) {
        case WM_CREATE:
        case WM_ERASEBKGND:
        case WM_PAINT:
        case WM_SETFOCUS:
        case WM_KILLFOCUS:
        case WM_ENABLE:
        case WM_SETTEXT:
        case WM_MOUSEMOVE:
        case WM_LBUTTONUP:
            // The common answers are wanted for these alone. Messages not named in this switch go
            // to ListMessage, which returns 0 for those it does not know.
            return ControlDefProc(hwnd, msg, wp, lp);
        case WM_GETDLGCODE:
            return DLGC_WANTCHARS | DLGC_WANTARROWS;
        case WM_LBUTTONDOWN:
            SetFocus(hwnd);
            // The focus change may have destroyed the list, so the click works on a fresh lookup.
            if (Window* again = FindWindow(hwnd)) {
                Click(*again, lp);
            }
            return 0;
        case WM_KEYDOWN:
            Key(*w, wp);
            return 0;
        case WM_CHAR:
            FirstLetter(*w, static_cast<char>(wp));
            return 0;
        default:
            return ListMessage(*w, msg, wp, lp);
    }
}

}  // namespace detail

using namespace detail;

int ListBoxAddString(HWND listBox, LPCSTR text) {
    Window* w = FindWindow(listBox);
    if (!w || !text) {
        return LB_ERR;
    }
    std::string s = text;
    size_t pos = w->items.size();
    if (w->style & LBS_SORT) {
        // Finds the place after all rows that compare equal without regard to case, so equal texts
        // keep the order they were added in. Adding "B" to "a", "b", "c" gives position 2. The
        // rows must already be in this order.
        auto it = std::upper_bound(
            w->items.begin(), w->items.end(), s,
            [](const std::string& a, const std::string& b) { return LowerCase(a) < LowerCase(b); });
        pos = static_cast<size_t>(it - w->items.begin());
    }
    w->items.insert(w->items.begin() + static_cast<std::ptrdiff_t>(pos), s);
    // One more row can raise the scroll limit, so the bar is brought up to date before the
    // repaint.
    SyncListScroll(*w);
    InvalidateRect(listBox, nullptr, FALSE);
    return static_cast<int>(pos);
}

int ListBoxGetText(HWND listBox, int index, LPSTR buffer, int size) {
    Window* w = FindWindow(listBox);
    if (!w || index < 0 || index >= static_cast<int>(w->items.size()) || !buffer || size <= 0) {
        return LB_ERR;
    }
    const std::string& s = w->items[static_cast<size_t>(index)];
    // One byte is kept for the closing zero: "README" into a buffer of 5 copies "READ" and returns
    // 4. The size check above keeps size - 1 from going negative.
    size_t n = std::min(s.size(), static_cast<size_t>(size - 1));
    std::memcpy(buffer, s.data(), n);
    buffer[n] = 0;
    return static_cast<int>(n);
}
}  // namespace win
