// Menus (menus.cpp, menu_loop.cpp). Programs never include this.
#pragma once

#include <string>
#include <vector>

#include "platform/win/gdi/canvas.h"
#include "platform/win/gdi/geometry.h"
#include "platform/win/windows.h"

namespace win::detail {

struct MenuItem {
    std::string text;
    UINT id = 0;
    UINT flags = 0;
    HMENU popup = 0;
    bool Separator() const { return (flags & MF_SEPARATOR) != 0; }
    bool Grayed() const { return (flags & (MF_GRAYED | MF_DISABLED)) != 0; }
};
struct Menu {
    std::vector<MenuItem> items;
    bool isPopup = false;
};
Menu* FindMenu(HMENU menu);
void DestroyMenuTree(HMENU menu);
// Menu bar geometry and drawing for a top-level window.
void DrawMenuBar(Canvas& c, HWND window, Box bar);
// Opens the menu bar of a window: with a mnemonic letter (keyboard) or at a bar position
// (mouse); runs until an item is chosen or the menu is closed.
void TrackMenuBarKey(HWND window, char letter);
void TrackMenuBarMouse(HWND window, int screenX, int screenY);
// F10: the menu bar's first item highlighted, its popup not yet open.
void TrackMenuBar(HWND window);
// The system menu of a window (Restore, Minimize, Maximize, Close, ...); from the keyboard
// it opens with its first item highlighted.
void TrackSystemMenu(HWND window, bool fromKeyboard = false);
void DestroyAllMenus();

}  // namespace win::detail
