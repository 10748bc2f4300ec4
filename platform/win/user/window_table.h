// What the window manager's units share: the table of windows and classes, with the focus,
// the active window and the mouse capture. Programs never include this.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/win/gdi/geometry.h"
#include "platform/win/user/window.h"

namespace win::detail {

struct WindowTable {
    std::map<HWND, Window> windows;
    std::vector<HWND> topLevel;                  // back to front
    std::map<std::string, WindowClass> classes;  // by lower-case name
    HWND focus = 0, active = 0, capture = 0;
    int cascade = 0;
    Region desktopDirty;
};
WindowTable& Table();

// The list a window sits in, back to front: its parent's children, or the top-level windows.
std::vector<HWND>& SiblingsOf(const Window& wnd);
// Whether a window and every ancestor are shown (and none of them minimised).
bool ShownChain(const Window& wnd);
// After a window went or was hidden: the next shown top-level window becomes active.
void ActivateNext(HWND gone);

}  // namespace win::detail
