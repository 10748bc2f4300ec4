// Activation, focus and capture: the active top-level window (its caption drawn blue, raised
// to the front), the window that gets the keyboard, and the window that gets the mouse while it
// holds the capture.
#include <algorithm>

#include "platform/win/user/window.h"
#include "platform/win/user/window_table.h"
#include "platform/win/windows.h"

namespace win {
namespace detail {

// Keeps the active window, the focus and the capture as three handles in the shared window table.
// Activation moves a top-level window to the back of the topLevel list, which is the front of the
// screen, tells the old and the new window, then passes the focus on through SetFocus. SetFocus
// notes each focused window in its top-level window's lastFocus, so that a later activation can
// return there.
HWND ActiveWindow() { return Table().active; }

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
    // A window already active may still have been raised above, but it gets no second WM_ACTIVATE.
    if (old == hwnd) {
        return;
    }
    table.active = hwnd;
    if (Window* previous = FindWindow(old)) {
        previous->frameDirty = true;
        SendMsg(old, WM_ACTIVATE, 0, 0);
    }
    wnd->frameDirty = true;
    SendMsg(hwnd, WM_ACTIVATE, 1, 0);
    // The WM_ACTIVATE handler may have destroyed the window or set the focus itself, so the window
    // is looked up again and a focus already inside it is left alone.
    wnd = FindWindow(hwnd);
    if (wnd && !IsDescendant(hwnd, table.focus)) {
        SetFocus(wnd->lastFocus && IsDescendant(hwnd, wnd->lastFocus) ? wnd->lastFocus : hwnd);
    }
}

void ActivateNext(HWND gone) {
    auto& top = Table().topLevel;
    // Walks from the back of the list, so the frontmost window that qualifies wins; with none
    // left, active and focus both become 0.
    for (auto it = top.rbegin(); it != top.rend(); ++it) {
        Window* wnd = FindWindow(*it);
        if (wnd && *it != gone && (wnd->style & WS_VISIBLE) && !wnd->destroying &&
            WindowEnabledChain(*it)) {
            ActivateWindow(*it);
            return;
        }
    }
    Table().active = 0;
    Table().focus = 0;
}

}  // namespace detail

using namespace detail;

HWND SetFocus(HWND window) {
    WindowTable& table = Table();
    HWND old = table.focus;
    if (window && !FindWindow(window)) {
        return 0;
    }
    if (old == window) {
        return old;
    }
    // Stored before the messages go out, so a handler that calls GetFocus already sees the new
    // window.
    table.focus = window;
    if (old && FindWindow(old)) {
        SendMsg(old, WM_KILLFOCUS, window, 0);
    }
    if (window) {
        HWND top = TopLevelOf(window);
        if (Window* tw = FindWindow(top)) {
            tw->lastFocus = window;
        }
        SendMsg(window, WM_SETFOCUS, old, 0);
    }
    return old;
}

HWND GetFocus() { return Table().focus; }

HWND SetCapture(HWND window) {
    HWND old = Table().capture;
    // A handle that names no window clears the capture instead of being stored.
    Table().capture = FindWindow(window) ? window : 0;
    return old;
}

void ReleaseCapture() { Table().capture = 0; }
HWND GetCapture() { return Table().capture; }

}  // namespace win
