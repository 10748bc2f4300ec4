// The standard controls the dialogs use: push buttons, static text and icons, single-line
// edits and list boxes. The BWCC classes share this window procedure and differ in paint.
#include <algorithm>
#include <cctype>
#include <cstring>

#include "platform/win/bwcc.h"
#include "platform/win/internal.h"
#include "platform/win/windows.h"

namespace win {
namespace detail {

// Gives push buttons, statics, one-line edits and list boxes their behaviour and look, with every
// message for them entering through ControlProc, which picks the branch by class name. Input
// messages change the state held in Window (selection and top row, edit text and caret, pressed
// and tracking flags) and invalidate the window; a later WM_PAINT sends that state through
// PaintControl to the painter of the class. Changes the program should hear of go to the parent as
// WM_COMMAND by NotifyParent. The parent's handler may destroy the control, so code that goes on
// after such a call looks the window up again by handle. Lists are filled and read through
// ListBoxAddString and ListBoxGetText, outside the message path.
constexpr int kListItemHeight = kFontHeight + 2;
constexpr int kEditPad = 3;
// Tested just before a typed character is inserted, so a full edit still takes Backspace, Delete
// and the caret keys.
constexpr size_t kEditLimit = 255;  // characters a one-line edit takes
// Two presses on one row count as a double click when fewer than this many TickCount units lie
// between them.
constexpr DWORD kDoubleClickTicks = 500;

namespace {

bool IsClass(const Window& w, const char* name) { return EqualNoCase(w.className, name); }
// Matches the plain and the BWCC class alike, so one input path in ControlProc serves both; code
// that must tell them apart has to test the class name itself.
bool IsButton(const Window& w) { return IsClass(w, "BUTTON") || IsClass(w, BUTTON_CLASS); }
bool IsStatic(const Window& w) { return IsClass(w, "STATIC") || IsClass(w, STATIC_CLASS); }
bool IsEdit(const Window& w) { return IsClass(w, "EDIT"); }
bool IsList(const Window& w) { return IsClass(w, "LISTBOX"); }

// Finds the colour a control must fill behind itself to blend into its parent. A parent that is
// gone or has no class, and a hollow class brush, give light gray; the standard dialog class
// "#32770" gives white whatever its brush is.
Pixel ParentBackground(const Window& w) {
    Window* p = FindWindow(w.parent);
    if (!p || !p->cls) {
        return colors::kLightGray;
    }
    bool hollow = false;
    Pixel px = BrushPixel(p->cls->wc.hbrBackground, &hollow);
    if (EqualNoCase(p->className, "#32770")) {
        return colors::kWhite;
    }
    return hollow ? colors::kLightGray : px;
}

// Dots every second pixel of the border. The right and bottom edges of a Box are exclusive, hence
// the -1: with l = 10 and r = 15 the top row gets dots at 10, 12 and 14.
void FocusRect(Canvas& c, Box b) {
    for (int x = b.l; x < b.r; x += 2) {
        PutPixel(c, x, b.t, colors::kBlack);
        PutPixel(c, x, b.b - 1, colors::kBlack);
    }
    for (int y = b.t; y < b.b; y += 2) {
        PutPixel(c, b.l, y, colors::kBlack);
        PutPixel(c, b.r - 1, y, colors::kBlack);
    }
}

// Counts whole rows only, and reports at least one even for a client area lower than a row, so
// that paging moves and the selected row has a place to be shown.
int VisibleRows(const Window& w) {
    Box c = ClientBoxInWindow(w);
    return std::max(1, c.H() / kListItemHeight);
}

void SyncListScroll(Window& w) {
    int rows = VisibleRows(w);
    int maxTop = std::max(0, static_cast<int>(w.items.size()) - rows);
    w.top = std::clamp(w.top, 0, maxTop);
    if (w.style & WS_VSCROLL) {
        SetScrollRange(w.hwnd, SB_VERT, 0, maxTop, TRUE);
        // Looked up afresh after the range call, so the position is set only if the window still
        // exists.
        if (Window* again = FindWindow(w.hwnd)) {
            SetScrollPos(again->hwnd, SB_VERT, again->top, TRUE);
        }
    }
}

// Moves the selection for mouse, keyboard and LB_SETCURSEL. Any index may be passed, since it is
// clamped to the list; an empty list is left alone.
void SelectItem(Window& w, int index, bool notify) {
    if (w.items.empty()) {
        return;
    }
    index = std::clamp(index, 0, static_cast<int>(w.items.size()) - 1);
    // An unchanged selection ends here without repaint or notification, so Down on the last row,
    // clamped back to that row, tells the parent nothing.
    if (index == w.sel) {
        return;
    }
    w.sel = index;
    int rows = VisibleRows(w);
    if (w.sel < w.top) {
        w.top = w.sel;
    }
    // Scrolls just far enough to make the new row the last visible one: with 4 rows, top 0 and
    // selection 6, top becomes 3 and rows 3 to 6 show.
    if (w.sel >= w.top + rows) {
        w.top = w.sel - rows + 1;
    }
    SyncListScroll(w);
    InvalidateRect(w.hwnd, nullptr, FALSE);
    // Sent last, when selection and scroll position are stored, so a handler that asks for
    // LB_GETCURSEL gets the new row.
    if (notify && (w.style & LBS_NOTIFY)) {
        NotifyParent(w, LBN_SELCHANGE);
    }
}

void PaintButton(Window& w, Canvas& c, Box b) {
    bool def = (w.style & 0x0F) == BS_DEFPUSHBUTTON;
    bool focus = GetFocus() == w.hwnd;
    // The parent's colour has to go down first, because the rounded outline leaves corner pixels
    // uncovered.
    FillBox(c, b, ParentBackground(w));
    // Rounded black outline, thicker on the default button.
    Box face = b;
    HLine(c, face.l + 1, face.r - 1, face.t, colors::kBlack);
    HLine(c, face.l + 1, face.r - 1, face.b - 1, colors::kBlack);
    VLine(c, face.l, face.t + 1, face.b - 1, colors::kBlack);
    VLine(c, face.r - 1, face.t + 1, face.b - 1, colors::kBlack);
    face = face.Inset(1);
    // Focus thickens the outline just as the default style does; the face then shrinks by one more
    // pixel so that the bevel stays inside the frame.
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
    // The width is measured without the mnemonic mark, which takes no room on screen, while the
    // drawing calls get the raw text to underline the letter.
    std::string label = StripMnemonic(w.text);
    int tw = TextWidth(label);
    int off = w.pressed ? 1 : 0;
    // Centred in the whole box, not in the face, so a thicker outline does not move the label. A
    // 30-pixel label in an 80-pixel button starts 25 pixels in, or 26 while pressed.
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

void PaintStatic(Window& w, Canvas& c, Box b) {
    FillBox(c, b, ParentBackground(w));
    // An icon static returns before the text is drawn, because its text is the resource name
    // WM_CREATE loaded the icon from. Without an image only the background shows.
    if ((w.style & 0x0F) == SS_ICON) {
        if (const IconImage* img = FindIcon(w.icon)) {
            DrawIconImage(c, 0, 0, *img);
        }
        return;
    }
    Pixel color = (w.style & WS_DISABLED) ? colors::kDarkGray : colors::kBlack;
    // Word-wrapped lines, aligned as the style says.
    const std::vector<std::string> lines = WrapText(w.text, b.W(), true);
    bool prefix = !(w.style & SS_NOPREFIX);
    int y = b.t;
    for (const std::string& l : lines) {
        // The measured width has to match what DrawString shows: with prefix handling on, the mark
        // is left out, or centred and right-aligned lines would sit too far left.
        int lw = TextWidth(prefix ? StripMnemonic(l) : l);
        int x = b.l;
        if ((w.style & 0x0F) == SS_CENTER) {
            x = b.l + (b.W() - lw) / 2;
        }
        if ((w.style & 0x0F) == SS_RIGHT) {
            x = b.r - lw;
        }
        DrawString(c, x, y, l, color, false, prefix);
        y += kFontHeight;
    }
}

void PaintEdit(Window& w, Canvas& c, Box b) {
    FillBox(c, b, colors::kWhite);
    bool focus = GetFocus() == w.hwnd;
    int ty = b.t + (b.H() - kFontHeight) / 2;
    // The text scrolls left when the caret would pass the right edge, so it is always seen.
    int tw = TextWidth(w.editText);
    int cx = TextWidth(w.editText.substr(0, std::min(w.caret, w.editText.size())));
    int x = b.l + kEditPad;
    // Takes x left of the box when needed: with b.l = 0, b.r = 100, a pad of 3 and 120 pixels
    // before the caret, x becomes 97 - 120 = -23 and the caret lands at 97.
    if (x + cx > b.r - kEditPad) {
        x = b.r - kEditPad - cx;
    }
    // The highlight stands in for the caret and needs the focus; an edit that loses the focus
    // keeps selectAll but is drawn as plain text.
    if (focus && w.selectAll && !w.editText.empty()) {
        FillBox(c, {x, ty, x + tw, ty + kFontHeight}, colors::kNavy);
        DrawString(c, x, ty, w.editText, colors::kWhite);
    } else {
        DrawString(c, x, ty, w.editText, colors::kBlack);
        if (focus) {
            VLine(c, x + cx, ty, ty + kFontHeight, colors::kBlack);
        }
    }
}

void PaintList(Window& w, Canvas& c, Box b) {
    FillBox(c, b, colors::kWhite);
    bool focus = GetFocus() == w.hwnd;
    int rows = VisibleRows(w);
    // Only whole rows are drawn, so a partial row at the bottom stays white. The selected row
    // keeps its navy bar without the focus and loses just the dotted frame.
    for (int r = 0; r < rows; ++r) {
        int i = w.top + r;
        if (i >= static_cast<int>(w.items.size())) {
            break;
        }
        Box item{b.l, b.t + r * kListItemHeight, b.r, b.t + (r + 1) * kListItemHeight};
        bool sel = i == w.sel;
        if (sel) {
            FillBox(c, item, colors::kNavy);
        }
        DrawString(c, item.l + 2, item.t + 1, w.items[static_cast<size_t>(i)],
                   sel ? colors::kWhite : colors::kBlack);
        if (sel && focus) {
            FocusRect(c, item);
        }
    }
}

// The caret keys of a one-line edit. With the whole text selected, Left and Home go to its
// start, Right and End to its end, and Delete clears it.
void EditKey(Window& w, UINT key) {
    const size_t len = w.editText.size();
    // The stored caret may lie past the end if the text got shorter, so it is clamped before any
    // arithmetic or erase uses it.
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
            // Other keys must leave selectAll as it is: the WM_KEYDOWN of a letter comes before
            // its WM_CHAR, which still needs the flag to replace the selected text.
            return;
    }
    w.caret = caret;
    w.selectAll = false;
    InvalidateRect(w.hwnd, nullptr, FALSE);
    if (key == VK_DELETE) {
        NotifyParent(w, EN_CHANGE);
    }
}

// The handle is copied first because the parent's handler may close the dialog and destroy the
// button; after the notification w must not be touched, and the repaint happens only if the handle
// is still found.
void Click(Window& w) {
    HWND h = w.hwnd;
    NotifyParent(w, BN_CLICKED);
    if (Window* again = FindWindow(h)) {
        InvalidateRect(again->hwnd, nullptr, FALSE);
    }
}

// Takes the list box messages that ControlProc has no case of its own for; unknown ones return 0
// and do not reach DefWindowProc.
LRESULT ListMessage(Window& w, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
        case LB_RESETCONTENT:
            w.items.clear();
            w.sel = -1;
            w.top = 0;
            SyncListScroll(w);
            InvalidateRect(w.hwnd, nullptr, TRUE);
            return 0;
        case LB_GETCOUNT:
            return static_cast<LRESULT>(w.items.size());
        case LB_GETCURSEL:
            return w.sel;
        case LB_SETCURSEL:
            // The low word is read as signed, so -1 passed as a WORD clears the selection.
            // Clearing also answers LB_ERR, as does an index past the end.
            if (static_cast<int16_t>(wp) < 0 || wp >= w.items.size()) {
                w.sel = -1;
                InvalidateRect(w.hwnd, nullptr, FALSE);
                return LB_ERR;
            }
            // A selection made by the program passes notify = false, so the parent hears only of
            // those the user makes.
            SelectItem(w, wp, false);
            return w.sel;
        case LB_GETTEXTLEN:
            return wp < w.items.size() ? static_cast<LRESULT>(w.items[wp].size()) : LB_ERR;
        case WM_VSCROLL: {
            int rows = VisibleRows(w);
            switch (wp) {
                case SB_LINEUP:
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
                    // The thumb's position travels in the low word of lParam and becomes the top
                    // row directly.
                    w.top = static_cast<int16_t>(LOWORD(static_cast<DWORD>(lp)));
                    break;
                default:
                    return 0;
            }
            // The steps above do not check their range; this call does. With 10 items, 4 rows and
            // top 5, a page down gives 9 and ends at 6.
            SyncListScroll(w);
            InvalidateRect(w.hwnd, nullptr, FALSE);
            return 0;
        }
        default:
            return 0;
    }
}

}  // namespace

// Packs the message in the 16-bit layout: control id in wParam, window handle in the low word of
// lParam and notification code in the high word. Without a parent nothing is sent. Callers must
// store their state before this call and treat w as possibly gone after it.
void NotifyParent(Window& w, UINT code) {
    if (!w.parent) {
        return;
    }
    SendMsg(w.parent, WM_COMMAND, static_cast<WPARAM>(w.id),
            MAKELPARAM(w.hwnd, static_cast<WORD>(code)));
}

LRESULT ControlProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    Window* wp_ = FindWindow(hwnd);
    if (!wp_) {
        return 0;
    }
    Window& w = *wp_;
    switch (msg) {
        case WM_CREATE:
            // The edit works on its own copy, editText; each later change by keyboard copies it
            // back to w.text, so the two stay equal. The caret starts at the end.
            w.editText = w.text;
            w.caret = w.editText.size();
            // The class is tested as well because this style bit means a bitmap face only on the
            // BWCC button.
            if (IsClass(w, BUTTON_CLASS) && (w.style & BBS_BITMAP)) {
                w.face =
                    LoadBitmap(ProgramInstance(),
                               MAKEINTRESOURCE(static_cast<WORD>(kBitmapButtonFaceBase + w.id)));
            }
            if (IsStatic(w) && (w.style & 0x0F) == SS_ICON && !w.text.empty()) {
                w.icon = LoadIcon(ProgramInstance(), w.text.c_str());
            }
            return 0;
        case WM_ERASEBKGND:
            // Reports the background as erased, since the painters fill the whole client box
            // themselves; erasing first would only flicker.
            return 1;
        case WM_PAINT: {
            PAINTSTRUCT ps;
            BeginPaint(hwnd, &ps);
            Window* again = FindWindow(hwnd);
            if (again) {
                Canvas c = CanvasForClient(*again);
                Box cs = ClientScreenBox(*again);
                // rcPaint is in client coordinates and the canvas clip in screen coordinates, so
                // the rectangle is moved by the client origin: (0, 0, 50, 20) in a control at
                // (100, 200) becomes (100, 200, 150, 220).
                c.clip = IntersectRegion(c.clip, ToBox(ps.rcPaint).Offset(cs.l, cs.t));
                PaintControl(hwnd, c);
            }
            // Runs even when the window was not found, to pair with BeginPaint.
            EndPaint(hwnd, &ps);
            return 0;
        }
        case WM_SETFOCUS:
            if (IsEdit(w)) {
                // Arriving in an edit selects all its text, so typing replaces it; a mouse press
                // undoes this once SetFocus has returned.
                w.selectAll = true;
            }
            InvalidateRect(hwnd, nullptr, FALSE);
            return 0;
        case WM_KILLFOCUS:
        case WM_ENABLE:
            InvalidateRect(hwnd, nullptr, FALSE);
            return 0;
        case WM_GETDLGCODE:
            // Asks the dialog's keyboard handling to pass characters and arrows on, where arrows
            // would otherwise move between controls.
            if (IsEdit(w) || IsList(w)) {
                return DLGC_WANTCHARS | DLGC_WANTARROWS;
            }
            if (IsButton(w)) {
                return DLGC_BUTTON | ((w.style & 0x0F) == BS_DEFPUSHBUTTON ? DLGC_DEFPUSHBUTTON
                                                                           : DLGC_UNDEFPUSHBUTTON);
            }
            return DLGC_STATIC;
        case WM_SETTEXT:
            return 0;  // pointers do not fit LPARAM: SetWindowText sets the text
        case WM_LBUTTONDOWN: {
            // Leaves before SetFocus, so a click on a label or a line does not take the focus from
            // the control in use.
            if (IsStatic(w) || IsClass(w, SHADE_CLASS)) {
                return 0;
            }
            SetFocus(hwnd);
            // The focus change sends messages to other windows, whose handlers may destroy this
            // one.
            Window* again = FindWindow(hwnd);
            if (!again) {
                return 0;
            }
            if (IsButton(*again)) {
                // Two flags are needed: tracking says the press began on this button and lasts
                // until release, pressed says the pointer is over it now. The capture keeps moves
                // and the release coming when the pointer leaves.
                again->pressed = true;
                again->tracking = true;
                SetCapture(hwnd);
                InvalidateRect(hwnd, nullptr, FALSE);
            } else if (IsList(*again)) {
                int y = static_cast<int16_t>(HIWORD(static_cast<DWORD>(lp)));
                int index = again->top + y / kListItemHeight;
                // A press below the last item changes nothing, and leaves the double-click record
                // as it was.
                if (index < static_cast<int>(again->items.size())) {
                    // One record serves all list boxes, hence the handle in it: presses on the
                    // same row number of two lists are not a double click. The unsigned tick
                    // difference stays right when the counter wraps.
                    static DWORD lastTick = 0;
                    static HWND lastList = 0;
                    static int lastIndex = -1;
                    DWORD now = TickCount();
                    bool dbl = lastList == hwnd && lastIndex == index &&
                               now - lastTick < kDoubleClickTicks;
                    lastTick = now;
                    lastList = hwnd;
                    lastIndex = index;
                    SelectItem(*again, index, true);
                    if (dbl) {
                        // Selecting may have sent LBN_SELCHANGE, and its handler may have
                        // destroyed the list, so it is looked up again before the double click is
                        // reported.
                        if (Window* w3 = FindWindow(hwnd); w3 && (w3->style & LBS_NOTIFY)) {
                            NotifyParent(*w3, LBN_DBLCLK);
                        }
                    }
                }
            } else if (IsEdit(*again)) {
                // Has to follow SetFocus, whose WM_SETFOCUS sets selectAll; a click thus ends with
                // the caret behind the text and nothing selected.
                again->selectAll = false;
                again->caret = again->editText.size();
            }
            return 0;
        }
        case WM_MOUSEMOVE:
            if (IsButton(w) && w.tracking) {
                Box c = ClientBoxInWindow(w);
                // Under capture the pointer can be left of or above the button, so both words are
                // read as signed; as unsigned values, -1 would be 65535.
                int x = static_cast<int16_t>(LOWORD(static_cast<DWORD>(lp))),
                    y = static_cast<int16_t>(HIWORD(static_cast<DWORD>(lp)));
                bool inside = x >= 0 && y >= 0 && x < c.W() && y < c.H();
                if (inside != w.pressed) {
                    w.pressed = inside;
                    InvalidateRect(hwnd, nullptr, FALSE);
                }
            }
            return 0;
        case WM_LBUTTONUP:
            if (IsButton(w) && w.tracking) {
                w.tracking = false;
                ReleaseCapture();
                // Remembers whether the pointer was still inside, so dragging off before release
                // cancels the click. The flags are reset before Click because the button may not
                // exist afterwards.
                bool fire = w.pressed;
                w.pressed = false;
                InvalidateRect(hwnd, nullptr, FALSE);
                if (fire) {
                    Click(w);
                }
            }
            return 0;
        case WM_KEYDOWN:
            if (IsList(w)) {
                int rows = VisibleRows(w);
                int sel = std::max(0, w.sel);
                switch (wp) {
                    case VK_UP:
                        // With no selection yet, Up and Down both pick the first row. Otherwise
                        // the steps here and below may overshoot, as SelectItem clamps: Page Up
                        // from row 2 with 4 rows asks for -2 and gets 0.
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
                        SelectItem(w, sel - rows, true);
                        break;
                    case VK_NEXT:
                        SelectItem(w, sel + rows, true);
                        break;
                    default:
                        break;
                }
            } else if (IsEdit(w)) {
                EditKey(w, static_cast<UINT>(wp));
            }
            return 0;
        case WM_CHAR: {
            char ch = static_cast<char>(wp);
            if (IsEdit(w)) {
                // Drops control characters such as Tab, Enter and Escape. The unsigned cast lets
                // character codes from 80h up through, which a signed char would make negative.
                const bool printable = static_cast<unsigned char>(ch) >= 0x20 && ch != 0x7F;
                if (ch != '\b' && !printable) {
                    return 0;
                }
                // Typing over a selected text replaces it; Backspace on it only deletes it.
                const bool replace = w.selectAll && !w.editText.empty();
                if (replace) {
                    w.editText.clear();
                }
                // After the text was cleared for a replacement this takes the caret to 0, so the
                // insert below has a valid position.
                w.caret = std::min(w.caret, w.editText.size());
                if (ch == '\b') {
                    if (!replace && w.caret > 0) {
                        w.editText.erase(--w.caret, 1);
                    }
                } else if (w.editText.size() < kEditLimit) {
                    // Inserts at the caret and steps past it: "abc" with caret 1 and a typed x
                    // gives "axbc" with caret 2.
                    w.editText.insert(w.caret++, 1, ch);
                }
                w.selectAll = false;
                w.text = w.editText;
                InvalidateRect(hwnd, nullptr, FALSE);
                NotifyParent(w, EN_CHANGE);
            } else if (IsList(w) && std::isprint(static_cast<unsigned char>(ch))) {
                int n = static_cast<int>(w.items.size());
                for (int k = 1; k <= n; ++k) {
                    // The search begins after the selected row and wraps, so repeated presses walk
                    // through all matches: with 5 items and row 3 selected it tries 4, 0, 1, 2 and
                    // then 3 itself.
                    int i = (std::max(0, w.sel) + k) % n;
                    const std::string& s = w.items[static_cast<size_t>(i)];
                    // Leading brackets are skipped, so d finds "[data]". For an empty or
                    // all-bracket item the result is npos, which the size test rejects.
                    size_t first = s.find_first_not_of("[");
                    if (first < s.size() && std::tolower(static_cast<unsigned char>(s[first])) ==
                                                std::tolower(static_cast<unsigned char>(ch))) {
                        SelectItem(w, i, true);
                        break;
                    }
                }
            } else if (IsButton(w) && ch == ' ') {
                Click(w);
            }
            return 0;
        }
        default:
            if (IsList(w)) {
                return ListMessage(w, msg, wp, lp);
            }
            return DefWindowProc(hwnd, msg, wp, lp);
    }
}

void PaintControl(HWND hwnd, Canvas& c) {
    Window* w = FindWindow(hwnd);
    if (!w) {
        return;
    }
    Box b = ClientBoxInWindow(*w);
    // The painters work in client coordinates, so only the size of the client box is kept and its
    // origin becomes 0, 0.
    b = {0, 0, b.W(), b.H()};
    // Must come before the tests below, since IsButton and IsStatic accept the BWCC class names
    // too and would give those controls the standard look.
    if (IsBwccClass(w->className)) {
        PaintBwccControl(*w, c);
    } else if (IsButton(*w)) {
        PaintButton(*w, c, b);
    } else if (IsStatic(*w)) {
        PaintStatic(*w, c, b);
    } else if (IsEdit(*w)) {
        PaintEdit(*w, c, b);
    } else if (IsList(*w)) {
        PaintList(*w, c, b);
    } else {
        FillBox(c, b, colors::kLightGray);
    }
}

// Shared with the BWCC unit.
void PaintStaticText(Window& w, Canvas& c, Box b) { PaintStatic(w, c, b); }

}  // namespace detail

using namespace detail;

// Returns the index the item got, or LB_ERR without a window or text. The string is copied into
// the list, so the caller keeps its buffer.
int ListBoxAddString(HWND listBox, LPCSTR text) {
    Window* w = FindWindow(listBox);
    if (!w || !text) {
        return LB_ERR;
    }
    std::string s = text;
    size_t pos = w->items.size();
    if (w->style & LBS_SORT) {
        // Finds the place after all items that compare equal without regard to case: "Beta" added
        // to Alpha, beta, gamma goes to index 2. This relies on the items being in that order
        // already.
        auto it = std::upper_bound(
            w->items.begin(), w->items.end(), s,
            [](const std::string& a, const std::string& b) { return LowerCase(a) < LowerCase(b); });
        pos = static_cast<size_t>(it - w->items.begin());
    }
    w->items.insert(w->items.begin() + static_cast<std::ptrdiff_t>(pos), s);
    SyncListScroll(*w);
    InvalidateRect(listBox, nullptr, FALSE);
    return static_cast<int>(pos);
}

// Copies at most size - 1 characters, adds the terminator and returns the number copied: a
// 12-character item and a size of 9 give 8. LB_GETTEXTLEN tells the full length beforehand.
int ListBoxGetText(HWND listBox, int index, LPSTR buffer, int size) {
    Window* w = FindWindow(listBox);
    if (!w || index < 0 || index >= static_cast<int>(w->items.size()) || !buffer || size <= 0) {
        return LB_ERR;
    }
    const std::string& s = w->items[static_cast<size_t>(index)];
    size_t n = std::min(s.size(), static_cast<size_t>(size - 1));
    std::memcpy(buffer, s.data(), n);
    buffer[n] = 0;
    return static_cast<int>(n);
}

}  // namespace win
