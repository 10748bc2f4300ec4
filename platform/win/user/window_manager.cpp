// The window manager: the window tree and its z-order, creating and destroying windows (children
// with their parents), showing, hiding, minimising, maximising and moving them, with WM_SIZE
// and WM_MOVE sent as each happens, and the window's text.
#include <algorithm>
#include <cstring>

#include "platform/win/gdi/geometry.h"
#include "platform/win/kernel/handles.h"
#include "platform/win/user/desktop.h"
#include "platform/win/user/menus.h"
#include "platform/win/user/timers.h"
#include "platform/win/user/window.h"
#include "platform/win/user/window_table.h"
#include "platform/win/windows.h"

namespace win {
namespace detail {

constexpr int kDefaultScrollMax = 100;
// Each new top-level window with a default position is put this many pixels further right and down
// than the one before.
constexpr int kCascadeStep = 24;

// The table is built on first use, so it does not depend on the order in which globals are set up.
WindowTable& Table() {
    static WindowTable table;
    return table;
}

// Gives the live list, back to front, not a copy: changing it changes the z-order. The reference
// into a parent's children dies with that parent. A child whose parent is gone is looked for among
// the top-level windows.
std::vector<HWND>& SiblingsOf(const Window& wnd) {
    if (IsChild(wnd)) {
        Window* parent = FindWindow(wnd.parent);
        if (parent) {
            return parent->children;
        }
    }
    return Table().topLevel;
}

// The window and each parent up to the top level must be visible. A minimised parent hides its
// children, but the window's own minimised state does not count, since its icon still shows.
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

namespace {

// Hidden children are marked too; NextWindowToPaint drops the mark if they are still hidden when
// their turn comes.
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

// Sends WM_SIZE, then WM_MOVE. The handler of either may destroy the window, so the caller must
// look its handle up again before it touches the record.
void SendSizeAndMove(Window& wnd, WPARAM kind) {
    Box client = ClientBoxInWindow(wnd);
    HWND hwnd = wnd.hwnd;
    SendMsg(hwnd, WM_SIZE, kind,
            MAKELPARAM(static_cast<WORD>(client.W()), static_cast<WORD>(client.H())));
    // The WM_SIZE handler may have destroyed or moved the window, so the record and the position
    // are both fetched afresh.
    Window* again = FindWindow(hwnd);
    if (!again) {
        return;
    }
    Box cs = ClientScreenBox(*again);
    int x = cs.l, y = cs.t;
    // A child's position is told relative to its parent's client area, a top-level window's
    // relative to the screen.
    if (IsChild(*again)) {
        if (Window* parent = FindWindow(again->parent)) {
            Box pc = ClientScreenBox(*parent);
            x -= pc.l;
            y -= pc.t;
        }
    }
    // Going through int16_t keeps the sign in the low 16 bits: -5 travels as 0xFFFB and reads back
    // as -5.
    SendMsg(hwnd, WM_MOVE, 0,
            MAKELPARAM(static_cast<WORD>(static_cast<int16_t>(x)),
                       static_cast<WORD>(static_cast<int16_t>(y))));
}

// A window gets WM_DESTROY before its children are destroyed and WM_NCDESTROY after, so its first
// handler can still reach them. Handlers may destroy windows themselves, so the record is looked
// up again after each step that sends messages.
void DestroyTree(HWND hwnd) {
    Window* wnd = FindWindow(hwnd);
    if (!wnd) {
        return;
    }
    // From here on a DestroyWindow call for this window, say from its own WM_DESTROY handler,
    // returns FALSE instead of starting over.
    wnd->destroying = true;
    SendMsg(hwnd, WM_DESTROY, 0, 0);
    wnd = FindWindow(hwnd);
    if (!wnd) {
        return;
    }
    // A copy is needed because each child takes itself out of its parent's list while the loop
    // runs.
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
    // This must come while the record still exists, since SiblingsOf reads the style and parent
    // from it.
    std::vector<HWND>& sib = SiblingsOf(*wnd);
    sib.erase(std::remove(sib.begin(), sib.end(), hwnd), sib.end());
    PurgeMessagesFor(hwnd);
    KillTimersOf(hwnd);
    // Ends the record, so wnd must not be used after this. The handle is given back last, when the
    // lists, messages and timers no longer refer to it.
    table.windows.erase(hwnd);
    FreeHandle(hwnd);
}

}  // namespace

// The pointer leads into the table itself and is dead once DestroyTree erases the entry. Keep the
// handle across a SendMsg and look it up again afterwards.
Window* FindWindow(HWND hwnd) {
    auto it = Table().windows.find(hwnd);
    return it == Table().windows.end() ? nullptr : &it->second;
}

std::vector<HWND>& TopLevelWindows() { return Table().topLevel; }

// A child whose parent is gone counts as its own top; an unknown handle gives 0.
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

// A window counts as its own descendant. The climb stops at the top-level window, so a top-level
// window is not a descendant of the one given as its parent.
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

// One disabled parent disables everything inside it. Unlike ShownChain, a chain that breaks off at
// a missing parent gives false.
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

void DestroyAllWindows() {
    // DestroyTree edits the real list, so a copy is walked, front to back. A handle that went with
    // an earlier window is harmless, as DestroyWindow returns FALSE for it.
    std::vector<HWND> top = Table().topLevel;
    for (auto it = top.rbegin(); it != top.rend(); ++it) {
        DestroyWindow(*it);
    }
    // Drops whatever the handlers left or created meanwhile, and starts the cascade again at the
    // top left.
    WindowTable& table = Table();
    table.windows.clear();
    table.topLevel.clear();
    table.focus = table.active = table.capture = 0;
    table.cascade = 0;
    table.desktopDirty.clear();
}

}  // namespace detail

using namespace detail;

// The record goes into the table and the sibling list before any message is sent, because handlers
// look the window up by its handle. WM_CREATE comes first, then WM_SIZE and WM_MOVE, and last the
// window is shown. Gives 0 if the class or a named parent is unknown, or a handler gives the
// window up.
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
    // The same argument is a control's number for a child and a menu for any other window, which
    // falls back on the menu its class names.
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
    // CW_USEDEFAULT in x makes y count for nothing too.
    if (x == CW_USEDEFAULT) {
        if (child) {
            x = 0;
            y = 0;
        } else {
            // Positions run 0, 24, 48 up to 168, then start again at 0 with the ninth window.
            x = y = kCascadeStep * (table.cascade % 8);
            ++table.cascade;
        }
    }
    if (width == CW_USEDEFAULT) {
        if (child) {
            width = 0;
            height = 0;
        } else {
            // As with the position, a default width sets the height as well. On a 640 by 480
            // screen this gives 480 by 360.
            width = ScreenWidth() * 3 / 4;
            height = ScreenHeight() * 3 / 4;
        }
    }
    record.rect = {x, y, x + std::max(0, width), y + std::max(0, height)};
    record.normalRect = record.rect;
    // The record is moved from here, so the code below goes by hwnd.
    table.windows[hwnd] = std::move(record);
    if (child) {
        // The end of the list is the front, so a new window starts above its siblings.
        FindWindow(parent)->children.push_back(hwnd);
    } else {
        table.topLevel.push_back(hwnd);
    }
    // A handler that returns -1 refuses the window, which is then destroyed in the usual way, with
    // WM_DESTROY.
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
        // ShowWindow sets the bit again, and also does the invalidating and activating that
        // showing needs.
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
    // These facts are gathered first, because the record is gone once DestroyTree returns.
    bool top = !IsChild(*wnd);
    bool wasActive = Table().active == window;
    Box area = WindowScreenBox(*wnd);
    bool shown = ShownChain(*wnd);
    // Focus on the window or anything inside it is dropped before the first message goes out.
    if (IsDescendant(window, Table().focus)) {
        Table().focus = 0;
    }
    DestroyTree(window);
    if (shown) {
        // Done after the window has left the table, so the area falls to the windows beneath and
        // the desktop.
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

// Returns whether the window was visible before, not whether the call worked. Minimising and
// maximising apply to top-level windows; for a child those commands just show it.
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
        // The bit goes first so that InvalidateScreenBox passes over this window and marks what
        // lay under it.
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
        // A maximised window's rect covers the screen, so normalRect keeps the older, restored
        // place. The maximise branch likewise does not save the icon's box.
        if (!wnd->maximized) {
            wnd->normalRect = wnd->rect;
        }
        wnd->minimized = true;
        wnd->maximized = false;
        constexpr int kIconBox = 64;
        // The icon's box sits in the lower left corner: on a 480-pixel-high screen it runs from
        // 408 to 472 down and from 8 to 72 across.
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
        // The frame is pushed off the screen on all sides: with a width of 640 and a frame of 4
        // the window runs from -4 to 644.
        wnd->rect = {-frame, -frame, ScreenWidth() + frame, ScreenHeight() + frame};
        sizeKind = SIZE_MAXIMIZED;
        sized = true;
    } else if ((command == SW_RESTORE || command == SW_SHOWNORMAL) &&
               (wnd->minimized || wnd->maximized)) {
        wnd->minimized = false;
        wnd->maximized = false;
        wnd->rect = wnd->normalRect;
        sized = true;
    }
    // InvalidateScreenBox skips hidden windows, so the bit must be set before the old and the new
    // place are marked.
    wnd->style |= WS_VISIBLE;
    InvalidateScreenBox(before);
    MarkAllInvalid(*wnd);
    InvalidateScreenBox(WindowScreenBox(*wnd));
    if (sized) {
        // Sent once the new state and place are stored, so a handler that asks for them gets the
        // new values.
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

// The position is relative to the parent's client area for a child and to the screen otherwise.
// Negative sizes become 0.
BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL /*repaint*/) {
    Window* wnd = FindWindow(window);
    if (!wnd) {
        return FALSE;
    }
    Box oldScreen = WindowScreenBox(*wnd);
    Box oldRect = wnd->rect;
    Box fresh{x, y, x + std::max(0, width), y + std::max(0, height)};
    // Nothing moves, so there is no WM_SIZE or WM_MOVE, but the window is still repainted.
    if (fresh.l == oldRect.l && fresh.t == oldRect.t && fresh.W() == oldRect.W() &&
        fresh.H() == oldRect.H()) {
        MarkAllInvalid(*wnd);
        return TRUE;
    }
    wnd->rect = fresh;
    // A minimised or maximised window keeps its normalRect, so SW_RESTORE goes back to where it
    // was before.
    if (!wnd->minimized && !wnd->maximized) {
        wnd->normalRect = fresh;
    }
    if (ShownChain(*wnd)) {
        InvalidateScreenBox(oldScreen);
        MarkAllInvalid(*wnd);
        InvalidateScreenBox(WindowScreenBox(*wnd));
    }
    // SendSizeAndMove covers a change of size, with or without a move. A move alone sends just
    // WM_MOVE.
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

BOOL IsWindow(HWND window) { return FindWindow(window) ? TRUE : FALSE; }

BOOL IsWindowEnabled(HWND window) {
    Window* wnd = FindWindow(window);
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
    // Equal values mean a change: disabled and now enabled, or enabled and now disabled. WM_ENABLE
    // is not sent when the state stays the same.
    if (static_cast<bool>(wasDisabled) == static_cast<bool>(enable)) {
        MarkAllInvalid(*wnd);
        SendMsg(window, WM_ENABLE, enable ? 1 : 0, 0);
    }
    if (!enable && IsDescendant(window, Table().focus)) {
        Table().focus = 0;
    }
    return wasDisabled;
}

HWND GetParent(HWND window) {
    Window* wnd = FindWindow(window);
    return wnd ? wnd->parent : 0;
}

void SetWindowText(HWND window, LPCSTR text) {
    Window* wnd = FindWindow(window);
    if (!wnd) {
        return;
    }
    // An edit whose text was all selected has all of its new text selected.
    const bool allSelected = std::min(wnd->anchor, wnd->caret) == 0 &&
                             std::max(wnd->anchor, wnd->caret) >= wnd->editText.size();
    wnd->text = text ? text : "";
    wnd->editText = wnd->text;
    // The caret goes to the end. With the anchor at 0 the whole text is selected, with the anchor
    // at the caret nothing is. An empty edit counts as all selected, so its first text is
    // selected.
    wnd->caret = wnd->editText.size();
    wnd->anchor = allSelected ? 0 : wnd->caret;
    wnd->frameDirty = true;
    InvalidateRect(window, nullptr, TRUE);
}

int GetWindowText(HWND window, LPSTR buffer, int size) {
    Window* wnd = FindWindow(window);
    if (!wnd || !buffer || size <= 0) {
        return 0;
    }
    // An edit is read from editText, the string that its caret and anchor index.
    const std::string& text = wnd->className == "EDIT" ? wnd->editText : wnd->text;
    // One byte is kept for the closing zero: "Hello" with a size of 4 gives "Hel" and returns 3.
    size_t length = std::min(text.size(), static_cast<size_t>(size - 1));
    std::memcpy(buffer, text.data(), length);
    buffer[length] = 0;
    return static_cast<int>(length);
}

}  // namespace win
