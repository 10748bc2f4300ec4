// The window manager: classes, the window tree and its z-order, geometry of frames, clipping,
// invalid regions and WM_PAINT, activation and focus.
#include <algorithm>
#include <cstring>
#include <map>

#include "platform/win/internal.h"
#include "platform/win/windows.h"

namespace win {
namespace detail {

// Frame metrics in pixels, as Windows 3.1 had them on VGA.
constexpr int kCaptionHeight = 20;  // with the line beneath
constexpr int kMenuBarHeight = 19;  // with the line beneath
constexpr int kThickFrame = 4;
constexpr int kDialogFrame = 4;
constexpr int kDefaultScrollMax = 100;
constexpr int kCascadeStep = 24;

namespace {

// Shared state of the window manager. Map nodes do not move, so a Window pointer survives the
// creation or removal of other windows and dies only with its own entry. A handle in topLevel or
// in a children list must leave that list together with its record.
struct WindowTable {
    std::map<HWND, Window> windows;
    std::vector<HWND> topLevel;                  // back to front
    std::map<std::string, WindowClass> classes;  // by lower-case name
    HWND focus = 0, active = 0, capture = 0;
    int cascade = 0;
    Region desktopDirty;
};

WindowTable& Table() {
    static WindowTable table;
    return table;
}

// Returns the live list, so changing it changes the z-order or the membership. A child whose
// parent is gone falls back to the top-level list.
std::vector<HWND>& SiblingsOf(const Window& wnd) {
    if (IsChild(wnd)) {
        Window* parent = FindWindow(wnd.parent);
        if (parent) {
            return parent->children;
        }
    }
    return Table().topLevel;
}

bool HasCaption(const Window& wnd) { return (wnd.style & WS_CAPTION) == WS_CAPTION; }
// Climbs until it meets a window that is not a child. Only ancestors are tested for being
// minimized, so callers that care about the window's own state check that separately.
bool ShownChain(const Window& wnd) {
    const Window* cur = &wnd;
    while (cur) {
        if (!(cur->style & WS_VISIBLE)) {
            return false;
        }
        if (!IsChild(*cur)) {
            return true;
        }
        const Window* parent = FindWindow(cur->parent);
        if (parent && parent->minimized) {
            return false;
        }
        cur = parent;
    }
    return true;
}

// Replaces any earlier invalid box with the whole client area, here and in all descendants. Hidden
// ones are marked too; NextWindowToPaint drops their marks.
void MarkAllInvalid(Window& wnd) {
    wnd.frameDirty = true;
    wnd.hasInvalid = true;
    wnd.erase = true;
    Box client = ClientBoxInWindow(wnd);
    wnd.invalid = {0, 0, client.W(), client.H()};
    for (HWND ch : wnd.children) {
        if (Window* cw = FindWindow(ch)) {
            MarkAllInvalid(*cw);
        }
    }
}

// box is in screen coordinates, while wnd.invalid is relative to the client area. With the client
// at (100, 50), an overlap from (120, 60) to (140, 80) is stored as (20, 10) to (40, 30).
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
        Box local = overlap.Offset(-cb.l, -cb.t);
        // Invalid areas are kept as one box, so two distant pieces grow into the rectangle around
        // both.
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

void SendSizeAndMove(Window& wnd, WPARAM kind) {
    Box client = ClientBoxInWindow(wnd);
    HWND hwnd = wnd.hwnd;
    SendMsg(hwnd, WM_SIZE, kind,
            MAKELPARAM(static_cast<WORD>(client.W()), static_cast<WORD>(client.H())));
    // The WM_SIZE handler may have destroyed the window, so wnd must not be used from here on.
    Window* again = FindWindow(hwnd);
    if (!again) {
        return;
    }
    Box cs = ClientScreenBox(*again);
    int x = cs.l, y = cs.t;
    if (IsChild(*again)) {
        if (Window* parent = FindWindow(again->parent)) {
            Box pc = ClientScreenBox(*parent);
            x -= pc.l;
            y -= pc.t;
        }
    }
    // Children get a position relative to the parent's client area, top-level windows one on the
    // screen. The cast through int16_t keeps a negative coordinate as its 16-bit pattern: -4
    // travels as 0xFFFC.
    SendMsg(hwnd, WM_MOVE, 0,
            MAKELPARAM(static_cast<WORD>(static_cast<int16_t>(x)),
                       static_cast<WORD>(static_cast<int16_t>(y))));
}

// Searches from front to back and returns the deepest match. The point must also lie in the
// parent's client area, because children are clipped to it.
HWND ChildAt(const Window& wnd, int x, int y) {
    for (auto it = wnd.children.rbegin(); it != wnd.children.rend(); ++it) {
        Window* child = FindWindow(*it);
        if (!child || !(child->style & WS_VISIBLE)) {
            continue;
        }
        if (WindowScreenBox(*child).Contains(x, y) && ClientScreenBox(wnd).Contains(x, y)) {
            HWND deeper = ChildAt(*child, x, y);
            return deeper ? deeper : *it;
        }
    }
    return 0;
}

void DestroyTree(HWND hwnd);

// Takes the frontmost window that is shown, enabled and not being destroyed. If there is none,
// both active and focus are cleared.
void ActivateNext(HWND gone) {
    auto& top = Table().topLevel;
    for (auto it = top.rbegin(); it != top.rend(); ++it) {
        Window* wnd = FindWindow(*it);
        if (wnd && *it != gone && (wnd->style & WS_VISIBLE) && !wnd->destroying &&
            WindowEnabledChain(*it)) {
            // ActivateWindow may reorder the list being walked, so the loop has to end right after
            // it.
            ActivateWindow(*it);
            return;
        }
    }
    Table().active = 0;
    Table().focus = 0;
}

}  // namespace

// Null for a handle with no record. Code that sends a message looks the window up again
// afterwards, since the handler may have destroyed it.
Window* FindWindow(HWND hwnd) {
    auto it = Table().windows.find(hwnd);
    return it == Table().windows.end() ? nullptr : &it->second;
}

std::vector<HWND>& TopLevelWindows() { return Table().topLevel; }

WindowClass* FindClass(const std::string& name) {
    auto it = Table().classes.find(LowerCase(name));
    return it == Table().classes.end() ? nullptr : &it->second;
}

int CaptionHeight(const Window& wnd) { return HasCaption(wnd) ? kCaptionHeight : 0; }

// The order of the tests matters. WS_CAPTION is WS_BORDER and WS_DLGFRAME together, so the third
// test matches a dialog frame without a border, while a captioned window without a sizing border
// reaches the last one and gets 1 pixel.
int FrameWidth(const Window& wnd) {
    if (wnd.style & WS_THICKFRAME) {
        return kThickFrame;
    }
    if (wnd.isDialog && (wnd.style & DS_MODALFRAME)) {
        return kDialogFrame;
    }
    if ((wnd.style & WS_CAPTION) == WS_DLGFRAME) {
        return kDialogFrame;
    }
    if (wnd.style & (WS_BORDER | WS_DLGFRAME)) {
        return 1;
    }
    return 0;
}

// A child stores its menu argument as an id, so only top-level windows can have a menu bar.
int MenuBarHeight(const Window& wnd) { return !IsChild(wnd) && wnd.menu ? kMenuBarHeight : 0; }

// A child's rect is relative to its parent's client area, so this and ClientScreenBox call each
// other up the tree. With the parent's client at (104, 124), a child at (10, 10) lands at (114,
// 134).
Box WindowScreenBox(const Window& wnd) {
    if (!IsChild(wnd)) {
        return wnd.rect;
    }
    Window* parent = FindWindow(wnd.parent);
    if (!parent) {
        return wnd.rect;
    }
    Box pc = ClientScreenBox(*parent);
    return wnd.rect.Offset(pc.l, pc.t);
}

// Relative to the window's corner. A 200 by 150 window with a sizing border and caption but no
// menu or bars gives 4, 24 to 196, 146.
Box ClientBoxInWindow(const Window& wnd) {
    if (wnd.minimized) {
        return {0, 0, 0, 0};
    }
    int frame = FrameWidth(wnd);
    Box box{frame, frame + CaptionHeight(wnd) + MenuBarHeight(wnd), wnd.rect.W() - frame,
            wnd.rect.H() - frame};
    if ((wnd.style & WS_VSCROLL) && wnd.vbar.Shown()) {
        // In a framed window the bar shares one pixel with the frame, so it takes one less from
        // the client area.
        box.r -= kScrollBarSize - (frame > 0 ? 1 : 0);
    }
    if ((wnd.style & WS_HSCROLL) && wnd.hbar.Shown()) {
        box.b -= kScrollBarSize - (frame > 0 ? 1 : 0);
    }
    // In a window too small for its frame the client area becomes empty instead of inverted, so
    // widths and heights sent to programs do not go negative.
    if (box.r < box.l) {
        box.r = box.l;
    }
    if (box.b < box.t) {
        box.b = box.t;
    }
    return box;
}

Box ClientScreenBox(const Window& wnd) {
    Box wb = WindowScreenBox(wnd);
    return ClientBoxInWindow(wnd).Offset(wb.l, wb.t);
}

// Leaves out the line beneath the bar. Without a menu the box comes out with its bottom above its
// top, so check MenuBarHeight first, as HitTest does.
Box MenuBarScreenBox(const Window& wnd) {
    Box wb = WindowScreenBox(wnd);
    int frame = FrameWidth(wnd);
    int top = wb.t + frame + CaptionHeight(wnd);
    return {wb.l + frame, top, wb.r - frame, top + MenuBarHeight(wnd) - 1};
}

// Starts with the part of the window on the screen, removes the siblings in front of it, clips to
// the parent's client area and repeats this for the ancestors. A window from 0 to 100 with a
// sibling in front from 50 to 150 keeps 0 to 50. Its own children are not removed.
Region WindowVisibleRegion(const Window& wnd) {
    if (!ShownChain(wnd)) {
        return {};
    }
    Region region{Intersect(WindowScreenBox(wnd), Box{0, 0, ScreenWidth(), ScreenHeight()})};
    const Window* cur = &wnd;
    while (cur) {
        std::vector<HWND>& sib = SiblingsOf(*cur);
        auto pos = std::find(sib.begin(), sib.end(), cur->hwnd);
        if (pos != sib.end()) {
            // Lists run from back to front, so just the entries after this one can cover it.
            for (auto it = pos + 1; it != sib.end(); ++it) {
                Window* above = FindWindow(*it);
                if (above && (above->style & WS_VISIBLE) && !IsTransparent(*above)) {
                    region = SubtractFromRegion(region, WindowScreenBox(*above));
                }
            }
        }
        if (!IsChild(*cur)) {
            break;
        }
        Window* parent = FindWindow(cur->parent);
        if (!parent) {
            break;
        }
        region = IntersectRegion(region, ClientScreenBox(*parent));
        cur = parent;
    }
    return region;
}

// Cuts out the shown children, which keeps a parent from painting over them. Transparent children
// stay in, so the parent paints beneath them.
Region ClientVisibleRegion(const Window& wnd) {
    Region region = IntersectRegion(WindowVisibleRegion(wnd), ClientScreenBox(wnd));
    for (HWND ch : wnd.children) {
        Window* child = FindWindow(ch);
        if (child && (child->style & WS_VISIBLE) && !IsTransparent(*child)) {
            region = SubtractFromRegion(region, WindowScreenBox(*child));
        }
    }
    return region;
}

// Returns 0 for an unknown handle. If a parent is missing, the last window reached is returned.
HWND TopLevelOf(HWND hwnd) {
    Window* wnd = FindWindow(hwnd);
    while (wnd && IsChild(*wnd)) {
        Window* parent = FindWindow(wnd->parent);
        if (!parent) {
            break;
        }
        wnd = parent;
    }
    return wnd ? wnd->hwnd : 0;
}

// A window counts as its own descendant. The climb stops at the first window that is not a child,
// so a popup is not a descendant of the window named as its parent.
bool IsDescendant(HWND ancestor, HWND hwnd) {
    Window* wnd = FindWindow(hwnd);
    while (wnd) {
        if (wnd->hwnd == ancestor) {
            return true;
        }
        if (!IsChild(*wnd)) {
            return false;
        }
        wnd = FindWindow(wnd->parent);
    }
    return false;
}

// One disabled ancestor is enough to answer false, as is an unknown handle.
bool WindowEnabledChain(HWND hwnd) {
    Window* wnd = FindWindow(hwnd);
    while (wnd) {
        if (wnd->style & WS_DISABLED) {
            return false;
        }
        if (!IsChild(*wnd)) {
            return true;
        }
        wnd = FindWindow(wnd->parent);
    }
    return false;
}

// Takes screen coordinates and marks every shown window that overlaps the box, covered or not. The
// desktop gets the full box; UpdateNonClient removes the windows from it before filling.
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

// The first shown window from the front that contains the point decides, so nothing behind it is
// considered. The result may be a nested child.
HWND WindowAtScreen(int x, int y) {
    auto& top = Table().topLevel;
    for (auto it = top.rbegin(); it != top.rend(); ++it) {
        Window* wnd = FindWindow(*it);
        if (!wnd || !(wnd->style & WS_VISIBLE) || !WindowScreenBox(*wnd).Contains(x, y)) {
            continue;
        }
        HWND child = ChildAt(*wnd, x, y);
        return child ? child : *it;
    }
    return 0;
}

// Tests run from the specific to the general. What is left inside the window counts as Frame,
// including the square between two scroll bars.
Hit HitTest(const Window& wnd, int x, int y) {
    Box wb = WindowScreenBox(wnd);
    if (!wb.Contains(x, y)) {
        return Hit::Nowhere;
    }
    if (wnd.minimized) {
        // A minimized window has no other parts, so the whole icon box acts as its caption.
        return Hit::Caption;
    }
    Box cb = ClientScreenBox(wnd);
    if (cb.Contains(x, y)) {
        return Hit::Client;
    }
    if ((wnd.style & WS_VSCROLL) && wnd.vbar.Shown() && x >= cb.r && y >= cb.t && y < cb.b) {
        return Hit::VScroll;
    }
    if ((wnd.style & WS_HSCROLL) && wnd.hbar.Shown() && y >= cb.b && x >= cb.l && x < cb.r) {
        return Hit::HScroll;
    }
    int frame = FrameWidth(wnd);
    if (HasCaption(wnd)) {
        Box cap{wb.l + frame, wb.t + frame, wb.r - frame, wb.t + frame + kCaptionHeight - 1};
        if (cap.Contains(x, y)) {
            // Buttons are 19 pixels wide. With cap.r at 200, the maximize box takes 181 to 199 and
            // the minimize box 162 to 180; without a maximize box, the minimize box takes the
            // outer place.
            int box = kCaptionHeight - 1;
            if ((wnd.style & WS_SYSMENU) && x < cap.l + box) {
                return Hit::SysMenu;
            }
            int right = cap.r;
            if (wnd.style & WS_MAXIMIZEBOX) {
                if (x >= right - box) {
                    return Hit::MaxBox;
                }
                right -= box;
            }
            if ((wnd.style & WS_MINIMIZEBOX) && x >= right - box) {
                return Hit::MinBox;
            }
            return Hit::Caption;
        }
    }
    if (MenuBarHeight(wnd) && MenuBarScreenBox(wnd).Contains(x, y)) {
        return Hit::Menu;
    }
    return Hit::Frame;
}

// Brings the desktop and the window frames up to date on the screen. Client areas are left to
// WM_PAINT.
void UpdateNonClient() {
    WindowTable& table = Table();
    if (!table.desktopDirty.empty()) {
        Region region = table.desktopDirty;
        table.desktopDirty.clear();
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
    // Children are appended while the list is walked. Growing a vector invalidates its iterators,
    // hence the index.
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
        // Cleared even when the window turns out to be hidden. Nothing is lost, because ShowWindow
        // marks the whole subtree again.
        wnd->frameDirty = false;
        if (!ShownChain(*wnd)) {
            continue;
        }
        Canvas canvas = CanvasForWindow(*wnd);
        if (!wnd->minimized) {
            // The border is painted as a filled box, so without this cut it would wipe the client
            // area. A minimized window is painted in full.
            canvas.clip = SubtractFromRegion(canvas.clip, ClientScreenBox(*wnd));
        }
        DrawFrame(canvas, *wnd);
    }
}

// Returns the first window with something to paint, a parent before its children, or 0. The mark
// stays until BeginPaint clears it, so the same window comes back until it is painted.
HWND NextWindowToPaint() {
    std::vector<HWND> todo(Table().topLevel.begin(), Table().topLevel.end());
    for (size_t i = 0; i < todo.size(); ++i) {
        Window* wnd = FindWindow(todo[i]);
        if (!wnd) {
            continue;
        }
        if (wnd->hasInvalid) {
            if (!ShownChain(*wnd) || wnd->minimized) {
                // A window that cannot be seen would never be painted, so its request is dropped.
                // Showing or restoring it creates a new one.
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

Canvas CanvasForClient(const Window& wnd) {
    Canvas canvas;
    canvas.surface = &Screen();
    canvas.clip = ClientVisibleRegion(wnd);
    Box cb = ClientScreenBox(wnd);
    canvas.ox = cb.l;
    canvas.oy = cb.t;
    return canvas;
}

// Has its origin at the window's corner, unlike CanvasForClient. Its clip still includes the
// client area and the children.
Canvas CanvasForWindow(const Window& wnd) {
    Canvas canvas;
    canvas.surface = &Screen();
    canvas.clip = WindowVisibleRegion(wnd);
    Box wb = WindowScreenBox(wnd);
    canvas.ox = wb.l;
    canvas.oy = wb.t;
    return canvas;
}

HWND ActiveWindow() { return Table().active; }

// Brings the window to the front, even if it was already active, then moves activation and, where
// needed, the focus. Children are refused.
void ActivateWindow(HWND hwnd) {
    WindowTable& table = Table();
    Window* wnd = FindWindow(hwnd);
    if (!wnd || IsChild(*wnd)) {
        return;
    }
    auto& top = table.topLevel;
    auto it = std::find(top.begin(), top.end(), hwnd);
    bool wasFront = it != top.end() && it + 1 == top.end();
    if (it != top.end() && !wasFront) {
        top.erase(it);
        top.push_back(hwnd);
        InvalidateScreenBox(WindowScreenBox(*wnd));
    }
    HWND old = table.active;
    if (old == hwnd) {
        return;
    }
    // Set before the messages are sent, so ActiveWindow already names the new window inside both
    // handlers.
    table.active = hwnd;
    if (Window* previous = FindWindow(old)) {
        previous->frameDirty = true;
        SendMsg(old, WM_ACTIVATE, 0, 0);
    }
    wnd->frameDirty = true;
    SendMsg(hwnd, WM_ACTIVATE, 1, 0);
    wnd = FindWindow(hwnd);
    // A focus already inside the window is left alone, for instance one set by its WM_ACTIVATE
    // handler. Otherwise the focus returns to the descendant that last had it, or goes to the
    // window itself if that one is gone.
    if (wnd && !IsDescendant(hwnd, table.focus)) {
        SetFocus(wnd->lastFocus && IsDescendant(hwnd, wnd->lastFocus) ? wnd->lastFocus : hwnd);
    }
}

void RegisterSystemClasses() {
    auto add = [](const char* name, WNDPROC proc, HBRUSH brush) {
        WindowClass cls;
        cls.name = name;
        cls.wc.lpfnWndProc = proc;
        cls.wc.hbrBackground = brush;
        cls.wc.hCursor = 0;
        // Keeps the entry when UnregisterProgramClasses clears out the rest.
        cls.system = true;
        Table().classes[LowerCase(name)] = cls;
    };
    // A brush field may hold a colour index plus one in place of a handle. The one keeps colour
    // index 0 apart from "no brush".
    HBRUSH face = static_cast<HBRUSH>(COLOR_BTNFACE + 1);
    HBRUSH window = static_cast<HBRUSH>(COLOR_WINDOW + 1);
    add("BUTTON", ButtonProc, face);
    add("STATIC", StaticProc, face);
    add("EDIT", EditProc, window);
    add("LISTBOX", ListBoxProc, window);
    add("SCROLLBAR", ControlDefProc, face);
    add("#32770", DialogWindowProc, face);
    add("BorDlg", DialogWindowProc, face);
    add("BorBtn", ButtonProc, face);
    add("BorStatic", StaticProc, face);
    add("BorShade", StaticProc, face);
}

// Window records point at their class, so windows of program classes must be gone before this
// runs.
void UnregisterProgramClasses() {
    auto& classes = Table().classes;
    for (auto it = classes.begin(); it != classes.end();) {
        if (!it->second.system) {
            HBRUSH brush = it->second.wc.hbrBackground;
            // Smaller values are colour indexes plus one, or 0, and not brush objects that could
            // be deleted.
            if (brush >= kFirstHandle) {
                DeleteObject(brush);
            }
            it = classes.erase(it);
        } else {
            ++it;
        }
    }
}

void DestroyAllWindows() {
    // Walks a copy, since DestroyWindow edits the list. A window already destroyed along the way
    // just returns FALSE.
    std::vector<HWND> top = Table().topLevel;
    for (auto it = top.rbegin(); it != top.rend(); ++it) {
        DestroyWindow(*it);
    }
    WindowTable& table = Table();
    // Removes what is left over, such as windows that a handler created during the loop. Classes
    // stay registered.
    table.windows.clear();
    table.topLevel.clear();
    table.focus = table.active = table.capture = 0;
    table.cascade = 0;
    table.desktopDirty.clear();
}

namespace {

// Sends WM_DESTROY to a window before its children go and WM_NCDESTROY after, then releases what
// it owns. Each message may run code that removes the record, hence the repeated lookups.
void DestroyTree(HWND hwnd) {
    Window* wnd = FindWindow(hwnd);
    if (!wnd) {
        return;
    }
    // Makes a DestroyWindow call on the same window from within its handlers return at once.
    wnd->destroying = true;
    SendMsg(hwnd, WM_DESTROY, 0, 0);
    wnd = FindWindow(hwnd);
    if (!wnd) {
        return;
    }
    // A copy, because each child removes itself from the real list.
    std::vector<HWND> kids = wnd->children;
    for (HWND kid : kids) {
        DestroyTree(kid);
    }
    wnd = FindWindow(hwnd);
    if (!wnd) {
        return;
    }
    SendMsg(hwnd, WM_NCDESTROY, 0, 0);
    wnd = FindWindow(hwnd);
    if (!wnd) {
        return;
    }
    WindowTable& table = Table();
    if (table.focus == hwnd) {
        table.focus = 0;
    }
    if (table.capture == hwnd) {
        table.capture = 0;
    }
    if (wnd->menu && !IsChild(*wnd)) {
        DestroyMenuTree(wnd->menu);
    }
    if (wnd->face) {
        DeleteObject(wnd->face);
    }
    // The list must be found through the record before the record is erased.
    std::vector<HWND>& sib = SiblingsOf(*wnd);
    sib.erase(std::remove(sib.begin(), sib.end(), hwnd), sib.end());
    // Queued messages are removed and the record erased while the handle is still taken. The
    // handle is given back last.
    PurgeMessagesFor(hwnd);
    table.windows.erase(hwnd);
    FreeHandle(hwnd);
}

}  // namespace

}  // namespace detail

using namespace detail;

ATOM RegisterClass(const WNDCLASS* wc) {
    if (!wc || !wc->lpszClassName || !*wc->lpszClassName || !wc->lpfnWndProc) {
        return 0;
    }
    TheDesktop();
    std::string key = LowerCase(wc->lpszClassName);
    // Names are compared in lower case, so "Edit" is refused once "EDIT" exists.
    if (Table().classes.count(key)) {
        return 0;
    }
    WindowClass cls;
    cls.name = wc->lpszClassName;
    cls.wc = *wc;
    if (wc->lpszMenuName) {
        cls.menuName = ResName(wc->lpszMenuName);
    }
    // The names are kept as strings of their own, so the record does not hold on to the caller's
    // pointers. As a result GetClassInfo hands back null for both.
    cls.wc.lpszClassName = nullptr;
    cls.wc.lpszMenuName = nullptr;
    Table().classes[key] = cls;
    // Built from the number of classes after insertion: with eleven in the table the result is
    // 0xC00B. It is not stored with the class.
    return static_cast<ATOM>(0xC000 + Table().classes.size());
}

BOOL GetClassInfo(HINSTANCE /*instance*/, LPCSTR className, WNDCLASS* wc) {
    TheDesktop();
    WindowClass* cls = className ? FindClass(className) : nullptr;
    if (!cls || !wc) {
        return FALSE;
    }
    *wc = cls->wc;
    return TRUE;
}

// The record goes into the table and its sibling list before WM_CREATE, so the handler can already
// use the handle. WM_SIZE and WM_MOVE follow, and showing comes last. Returns 0 for an unknown
// class or parent, or if the window does not survive its first messages.
HWND CreateWindow(LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width,
                  int height, HWND parent, HMENU menuOrId, HINSTANCE /*instance*/,
                  void* /*param*/) {
    TheDesktop();
    WindowClass* cls = className ? FindClass(className) : nullptr;
    if (!cls) {
        return 0;
    }
    bool child = (style & WS_CHILD) != 0;
    if (child && !FindWindow(parent)) {
        return 0;
    }
    if (parent && !FindWindow(parent)) {
        return 0;
    }
    HWND hwnd = AllocHandle();
    if (!hwnd) {
        return 0;
    }
    WindowTable& table = Table();
    Window record;
    record.hwnd = hwnd;
    record.cls = cls;
    record.className = cls->name;
    record.text = windowName ? windowName : "";
    record.style = style;
    record.parent = parent;
    record.proc = cls->wc.lpfnWndProc;
    // One argument serves two purposes: the control id of a child, or the menu of a top-level
    // window. Without a menu, the latter gets the one named by its class.
    if (child) {
        record.id = menuOrId;
    } else {
        record.menu = menuOrId;
        if (!record.menu && !cls->menuName.empty()) {
            record.menu = LoadMenu(ProgramInstance(), cls->menuName.c_str());
        }
    }
    if (style & WS_VSCROLL) {
        record.vbar.maxPos = kDefaultScrollMax;
    }
    if (style & WS_HSCROLL) {
        record.hbar.maxPos = kDefaultScrollMax;
    }
    if (x == CW_USEDEFAULT) {
        if (child) {
            x = 0;
            y = 0;
        } else {
            // The default position steps by 24 pixels and wraps after eight windows: the third
            // opens at 48, the ninth at 0 again. The y passed in is ignored.
            x = y = kCascadeStep * (table.cascade % 8);
            ++table.cascade;
        }
    }
    if (width == CW_USEDEFAULT) {
        if (child) {
            width = 0;
            height = 0;
        } else {
            // Three quarters of the screen, so 480 by 360 on a screen of 640 by 480. The height
            // passed in is ignored.
            width = ScreenWidth() * 3 / 4;
            height = ScreenHeight() * 3 / 4;
        }
    }
    record.rect = {x, y, x + std::max(0, width), y + std::max(0, height)};
    record.normalRect = record.rect;
    // The record is moved into the table here; the local must not be used afterwards.
    table.windows[hwnd] = std::move(record);
    if (child) {
        FindWindow(parent)->children.push_back(hwnd);
    } else {
        table.topLevel.push_back(hwnd);
    }
    if (SendMsg(hwnd, WM_CREATE, 0, 0) == -1) {
        DestroyWindow(hwnd);
        return 0;
    }
    Window* made = FindWindow(hwnd);
    if (!made) {
        return 0;
    }
    SendSizeAndMove(*made, SIZE_RESTORED);
    made = FindWindow(hwnd);
    if (!made) {
        return 0;
    }
    if (made->style & WS_VISIBLE) {
        // Takes the flag back so that ShowWindow finds a hidden window and does the marking,
        // painting requests and activation itself.
        made->style &= ~WS_VISIBLE;
        ShowWindow(hwnd, SW_SHOW);
    }
    if (!child) {
        NoteProgress();
    }
    return hwnd;
}

BOOL DestroyWindow(HWND window) {
    Window* wnd = FindWindow(window);
    if (!wnd || wnd->destroying) {
        return FALSE;
    }
    // These facts are collected first, because the record no longer exists after DestroyTree.
    bool top = !IsChild(*wnd);
    bool wasActive = Table().active == window;
    Box area = WindowScreenBox(*wnd);
    bool shown = ShownChain(*wnd);
    if (IsDescendant(window, Table().focus)) {
        Table().focus = 0;
    }
    DestroyTree(window);
    if (shown) {
        // Done after the removal, so the marks go to whatever was behind the window.
        InvalidateScreenBox(area);
    }
    if (top) {
        NoteProgress();
        if (wasActive) {
            Table().active = 0;
            ActivateNext(window);
        }
    }
    return TRUE;
}

// Returns whether the window was visible before, not whether the call succeeded. Minimizing,
// maximizing and restoring set the new rectangle first, then repaint, then send messages, and
// activate last.
BOOL ShowWindow(HWND window, int command) {
    Window* wnd = FindWindow(window);
    if (!wnd) {
        return FALSE;
    }
    BOOL wasVisible = (wnd->style & WS_VISIBLE) ? TRUE : FALSE;
    if (command == SW_HIDE) {
        if (!wasVisible) {
            return FALSE;
        }
        Box area = WindowScreenBox(*wnd);
        wnd->style &= ~WS_VISIBLE;
        InvalidateScreenBox(area);
        if (Table().active == window) {
            ActivateNext(window);
        }
        return wasVisible;
    }
    Box before = WindowScreenBox(*wnd);
    WPARAM sizeKind = SIZE_RESTORED;
    bool sized = false;
    if ((command == SW_MINIMIZE || command == SW_SHOWMINIMIZED || command == SW_SHOWMINNOACTIVE) &&
        !wnd->minimized && !IsChild(*wnd)) {
        // normalRect keeps the size to restore to. A maximized window saved it earlier, and its
        // present rectangle must not replace it.
        if (!wnd->maximized) {
            wnd->normalRect = wnd->rect;
        }
        wnd->minimized = true;
        wnd->maximized = false;
        constexpr int kIconBox = 64;
        // A 64-pixel box in the lower left corner: on a screen 480 high it runs from (8, 408) to
        // (72, 472).
        wnd->rect = {8, ScreenHeight() - kIconBox - 8, 8 + kIconBox, ScreenHeight() - 8};
        sizeKind = SIZE_MINIMIZED;
        sized = true;
    } else if (command == SW_SHOWMAXIMIZED && !wnd->maximized && !IsChild(*wnd)) {
        if (!wnd->minimized) {
            wnd->normalRect = wnd->rect;
        }
        wnd->minimized = false;
        wnd->maximized = true;
        int frame = FrameWidth(*wnd);
        // Pushes the border off the screen on all sides. With a frame of 4 on 640 by 480, the
        // rectangle is -4, -4 to 644, 484.
        wnd->rect = {-frame, -frame, ScreenWidth() + frame, ScreenHeight() + frame};
        sizeKind = SIZE_MAXIMIZED;
        sized = true;
    } else if ((command == SW_RESTORE || command == SW_SHOWNORMAL) &&
               (wnd->minimized || wnd->maximized)) {
        // Both flags go, so a window minimized from its maximized state returns to its normal
        // size.
        wnd->minimized = false;
        wnd->maximized = false;
        wnd->rect = wnd->normalRect;
        sized = true;
    }
    wnd->style |= WS_VISIBLE;
    // The old area is marked as well as the new one, so what the window uncovers is repainted.
    InvalidateScreenBox(before);
    MarkAllInvalid(*wnd);
    InvalidateScreenBox(WindowScreenBox(*wnd));
    if (sized) {
        SendSizeAndMove(*wnd, sizeKind);
        wnd = FindWindow(window);
        if (!wnd) {
            return wasVisible;
        }
    }
    bool activate =
        command != SW_SHOWNOACTIVATE && command != SW_SHOWNA && command != SW_SHOWMINNOACTIVE;
    if (activate && !IsChild(*wnd)) {
        ActivateWindow(window);
    }
    return wasVisible;
}

BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL /*repaint*/) {
    Window* wnd = FindWindow(window);
    if (!wnd) {
        return FALSE;
    }
    Box oldScreen = WindowScreenBox(*wnd);
    Box oldRect = wnd->rect;
    Box fresh{x, y, x + std::max(0, width), y + std::max(0, height)};
    // An unchanged rectangle only asks for a repaint; neither WM_SIZE nor WM_MOVE is sent.
    if (fresh.l == oldRect.l && fresh.t == oldRect.t && fresh.W() == oldRect.W() &&
        fresh.H() == oldRect.H()) {
        MarkAllInvalid(*wnd);
        return TRUE;
    }
    wnd->rect = fresh;
    // A minimized or maximized window keeps the rectangle it will be restored to.
    if (!wnd->minimized && !wnd->maximized) {
        wnd->normalRect = fresh;
    }
    if (ShownChain(*wnd)) {
        InvalidateScreenBox(oldScreen);
        MarkAllInvalid(*wnd);
        InvalidateScreenBox(WindowScreenBox(*wnd));
    }
    // A change of size sends WM_SIZE and then WM_MOVE, even if the corner stayed put. A pure move
    // sends WM_MOVE alone.
    bool sized = fresh.W() != oldRect.W() || fresh.H() != oldRect.H();
    if (sized) {
        SendSizeAndMove(*wnd, SIZE_RESTORED);
    } else {
        Box cs = ClientScreenBox(*wnd);
        int cx = cs.l, cy = cs.t;
        if (IsChild(*wnd)) {
            if (Window* parent = FindWindow(wnd->parent)) {
                cx -= ClientScreenBox(*parent).l;
                cy -= ClientScreenBox(*parent).t;
            }
        }
        SendMsg(window, WM_MOVE, 0,
                MAKELPARAM(static_cast<WORD>(static_cast<int16_t>(cx)),
                           static_cast<WORD>(static_cast<int16_t>(cy))));
    }
    return TRUE;
}

void GetClientRect(HWND window, RECT* rect) {
    if (!rect) {
        return;
    }
    Window* wnd = FindWindow(window);
    if (!wnd) {
        *rect = RECT{};
        return;
    }
    Box client = ClientBoxInWindow(*wnd);
    *rect = ToRect({0, 0, client.W(), client.H()});
}

void GetWindowRect(HWND window, RECT* rect) {
    if (!rect) {
        return;
    }
    Window* wnd = FindWindow(window);
    *rect = wnd ? ToRect(WindowScreenBox(*wnd)) : RECT{};
}

// With the client area at (104, 124), the screen point (110, 130) becomes (6, 6). Points left of
// or above it turn negative.
void ScreenToClient(HWND window, POINT* point) {
    Window* wnd = FindWindow(window);
    if (!wnd || !point) {
        return;
    }
    Box client = ClientScreenBox(*wnd);
    point->x = static_cast<int16_t>(point->x - client.l);
    point->y = static_cast<int16_t>(point->y - client.t);
}

// Only records what needs painting. Handle 0 marks the whole screen, including the frames of the
// windows on it.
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
    // A null rect means the whole client area. Parts outside it are cut off, and nothing is
    // recorded if none remains.
    Box box = rect ? Intersect(ToBox(*rect), whole) : whole;
    if (box.Empty()) {
        return;
    }
    wnd->invalid = wnd->hasInvalid ? Union(wnd->invalid, box) : box;
    wnd->hasInvalid = true;
    // A request to erase is only ever added here, so a later call without erase does not cancel
    // it.
    if (erase) {
        wnd->erase = true;
    }
}

void UpdateWindow(HWND window) {
    // Frames come first, then WM_PAINT is sent directly instead of waiting for NextWindowToPaint
    // to find the window.
    UpdateNonClient();
    Window* wnd = FindWindow(window);
    if (wnd && wnd->hasInvalid && ShownChain(*wnd) && !wnd->minimized) {
        SendMsg(window, WM_PAINT, 0, 0);
    }
}

// Must be paired with EndPaint, which frees the device context made here.
HDC BeginPaint(HWND window, PAINTSTRUCT* paint) {
    Window* wnd = FindWindow(window);
    if (!wnd || !paint) {
        return 0;
    }
    UpdateNonClient();
    Box client = ClientBoxInWindow(*wnd);
    Box box = wnd->hasInvalid ? wnd->invalid : Box{};
    bool erase = wnd->erase;
    // Cleared before WM_ERASEBKGND is sent, so an area that the handler invalidates is kept for
    // the next paint.
    wnd->hasInvalid = false;
    wnd->erase = false;
    Box cs = ClientScreenBox(*wnd);
    // Drawing is limited to what is both visible and invalid, even if the program paints its whole
    // client area.
    Region clip = IntersectRegion(ClientVisibleRegion(*wnd), box.Offset(cs.l, cs.t));
    HDC dc = MakeWindowDC(window, clip, cs);
    *paint = PAINTSTRUCT{};
    paint->hdc = dc;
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

BOOL IsWindow(HWND window) { return FindWindow(window) ? TRUE : FALSE; }

BOOL IsWindowEnabled(HWND window) {
    Window* wnd = FindWindow(window);
    // Looks at the window's own flag only; WindowEnabledChain also takes the ancestors into
    // account.
    return wnd && !(wnd->style & WS_DISABLED) ? TRUE : FALSE;
}

BOOL IsIconic(HWND window) {
    Window* wnd = FindWindow(window);
    return wnd && wnd->minimized ? TRUE : FALSE;
}

BOOL IsZoomed(HWND window) {
    Window* wnd = FindWindow(window);
    return wnd && wnd->maximized ? TRUE : FALSE;
}

BOOL EnableWindow(HWND window, BOOL enable) {
    Window* wnd = FindWindow(window);
    if (!wnd) {
        return FALSE;
    }
    BOOL wasDisabled = (wnd->style & WS_DISABLED) ? TRUE : FALSE;
    if (enable) {
        wnd->style &= ~WS_DISABLED;
    } else {
        wnd->style |= WS_DISABLED;
    }
    // Equal values mean a real change: was disabled and is now enabled, or the reverse. Otherwise
    // nothing is repainted or sent.
    if (static_cast<bool>(wasDisabled) == static_cast<bool>(enable)) {
        MarkAllInvalid(*wnd);
        SendMsg(window, WM_ENABLE, enable ? 1 : 0, 0);
    }
    // A disabled window must not keep the focus, nor may a descendant. It is dropped without a
    // WM_KILLFOCUS.
    if (!enable && IsDescendant(window, Table().focus)) {
        Table().focus = 0;
    }
    return wasDisabled;
}

HWND GetParent(HWND window) {
    Window* wnd = FindWindow(window);
    return wnd ? wnd->parent : 0;
}

// Returns the previous focus, or 0 if the new window does not exist. Passing 0 takes the focus
// away from everyone.
HWND SetFocus(HWND window) {
    WindowTable& table = Table();
    HWND old = table.focus;
    if (window && !FindWindow(window)) {
        return 0;
    }
    if (old == window) {
        return old;
    }
    // Changed before the messages, so GetFocus gives the new window inside both handlers.
    table.focus = window;
    if (old && FindWindow(old)) {
        SendMsg(old, WM_KILLFOCUS, window, 0);
    }
    if (window) {
        HWND top = TopLevelOf(window);
        if (Window* tw = FindWindow(top)) {
            // Remembered so that ActivateWindow can bring the focus back here later.
            tw->lastFocus = window;
        }
        SendMsg(window, WM_SETFOCUS, old, 0);
    }
    return old;
}

HWND GetFocus() { return Table().focus; }

HWND SetCapture(HWND window) {
    HWND old = Table().capture;
    // An unknown handle ends the capture instead of leaving the old one in place.
    Table().capture = FindWindow(window) ? window : 0;
    return old;
}

void ReleaseCapture() { Table().capture = 0; }
HWND GetCapture() { return Table().capture; }

void SetWindowText(HWND window, LPCSTR text) {
    Window* wnd = FindWindow(window);
    if (!wnd) {
        return;
    }
    wnd->text = text ? text : "";
    // The editable text follows the title in any window, with the caret placed at its end.
    wnd->editText = wnd->text;
    wnd->caret = wnd->editText.size();
    wnd->frameDirty = true;
    InvalidateRect(window, nullptr, TRUE);
}

int GetWindowText(HWND window, LPSTR buffer, int size) {
    Window* wnd = FindWindow(window);
    if (!wnd || !buffer || size <= 0) {
        return 0;
    }
    // className comes from the registered class, so this matches however the caller of
    // CreateWindow spelled the case.
    const std::string& text = wnd->className == "EDIT" ? wnd->editText : wnd->text;
    // Leaves room for the terminator: a size of 5 turns "Hello" into "Hell" and returns 4.
    size_t length = std::min(text.size(), static_cast<size_t>(size - 1));
    std::memcpy(buffer, text.data(), length);
    buffer[length] = 0;
    return static_cast<int>(length);
}

int GetSystemMetrics(int index) {
    switch (index) {
        case SM_CXSCREEN:
            return ScreenWidth();
        case SM_CYSCREEN:
            return ScreenHeight();
        case SM_CXVSCROLL:
        case SM_CYHSCROLL:
        case SM_CYVSCROLL:
        case SM_CXHSCROLL:
        case SM_CYVTHUMB:
        case SM_CXHTHUMB:
            return kScrollBarSize;
        case SM_CYCAPTION:
            return kCaptionHeight;
        case SM_CXBORDER:
        case SM_CYBORDER:
            return 1;
        case SM_CXDLGFRAME:
        case SM_CYDLGFRAME:
            return kDialogFrame;
        case SM_CXFRAME:
        case SM_CYFRAME:
            return kThickFrame;
        case SM_CXICON:
        case SM_CYICON:
        case SM_CXCURSOR:
        case SM_CYCURSOR:
            return 32;
        case SM_CYMENU:
            // Without the line beneath the bar, so 18.
            return kMenuBarHeight - 1;
        case SM_CXFULLSCREEN:
            return ScreenWidth();
        case SM_CYFULLSCREEN:
            // Leaves room for a caption: 460 on a screen 480 high.
            return ScreenHeight() - kCaptionHeight;
        case SM_CXMIN:
            return 100;
        case SM_CYMIN:
            // Just the caption and both borders, 20 + 8 = 28, with no client area.
            return kCaptionHeight + 2 * kThickFrame;
        case SM_CXSIZE:
        case SM_CYSIZE:
            return kCaptionHeight - 1;
        default:
            return 0;
    }
}

}  // namespace win
