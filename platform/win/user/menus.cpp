// Menus: menu bars and popups loaded from the program's resources or built by AppendMenu, and
// their items' state (grayed, checked), found by command (searching the popups) or by position.
// Drawing them and the menu loop are the menu-loop unit's.
#include <algorithm>
#include <cstring>
#include <map>

#include "platform/win/kernel/handles.h"
#include "platform/win/resource.h"
#include "platform/win/user/menus.h"
#include "platform/win/user/window.h"
#include "platform/win/windows.h"

namespace win {
namespace detail {

namespace {

// One table holds bars and popups alike, keyed by handle, and a parent item refers to its popup
// only by handle. Map entries stay put when others are added, so a Menu pointer from FindMenu
// lasts until that menu's own entry is erased.
std::map<HMENU, Menu>& Menus() {
    static std::map<HMENU, Menu> menus;
    return menus;
}

HMENU NewMenu(bool popup) {
    HMENU h = AllocHandle();
    if (!h) {
        return 0;
    }
    Menu m;
    m.isPopup = popup;
    Menus()[h] = m;
    return h;
}

// Works depth first: each nested template becomes a separate menu in the table, and its handle
// goes into the parent's item. A separator keeps only its flag, with no text and id 0.
HMENU Build(const std::vector<MenuItemTemplate>& items, bool popup) {
    HMENU h = NewMenu(popup);
    if (!h) {
        return 0;
    }
    for (const MenuItemTemplate& t : items) {
        MenuItem it;
        if (t.IsSeparator()) {
            it.flags = MF_SEPARATOR;
        } else {
            it.text = t.text;
            it.id = t.id;
            it.flags = t.flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_HELP);
            if (!t.popup.empty()) {
                it.popup = Build(t.popup, true);
                it.flags |= MF_POPUP;
            }
        }
        Menus()[h].items.push_back(it);
    }
    return h;
}

// Finds an item by command (searching popups) or by position.
MenuItem* FindItem(HMENU menu, UINT item, UINT flags) {
    Menu* m = FindMenu(menu);
    if (!m) {
        return nullptr;
    }
    // A position counts in this menu alone and popups are not entered. With four items 0 to 3 are
    // valid; a negative number passed as UINT becomes huge and fails the test.
    if (flags & MF_BYPOSITION) {
        return item < m->items.size() ? &m->items[item] : nullptr;
    }
    for (MenuItem& it : m->items) {
        // Popup items and separators never match by id, so searching for command 0 cannot stop at
        // a separator. With duplicate ids the first in depth-first order wins. The pointer
        // returned goes stale once an item is appended to the menu that holds it.
        if (!(it.flags & MF_POPUP) && !it.Separator() && it.id == item) {
            return &it;
        }
        if (it.popup) {
            if (MenuItem* inner = FindItem(it.popup, item, flags)) {
                return inner;
            }
        }
    }
    return nullptr;
}

}  // namespace

Menu* FindMenu(HMENU menu) {
    auto it = Menus().find(menu);
    return it == Menus().end() ? nullptr : &it->second;
}

void DestroyMenuTree(HMENU menu) {
    Menu* m = FindMenu(menu);
    if (!m) {
        return;
    }
    // The popup handles are copied out first because erasing the entry destroys the items that m
    // points to. Erasing before descending also means a popup reachable twice is destroyed once:
    // the second visit finds no entry and returns.
    std::vector<HMENU> popups;
    for (const MenuItem& it : m->items) {
        if (it.popup) {
            popups.push_back(it.popup);
        }
    }
    Menus().erase(menu);
    FreeHandle(menu);
    for (HMENU p : popups) {
        DestroyMenuTree(p);
    }
}

void DestroyAllMenus() {
    // Popups have entries of their own, so a flat pass frees each handle once without walking the
    // trees.
    for (auto& [h, m] : Menus()) {
        FreeHandle(h);
    }
    Menus().clear();
}

}  // namespace detail

using namespace detail;

HMENU LoadMenu(HINSTANCE /*instance*/, LPCSTR name) {
    const MenuResource* r = FindMenuResource(name);
    return r ? Build(r->items, false) : 0;
}

HMENU CreatePopupMenu() { return NewMenu(true); }

BOOL AppendMenu(HMENU menu, UINT flags, UINT idOrPopup, LPCSTR text) {
    Menu* m = FindMenu(menu);
    if (!m) {
        return FALSE;
    }
    MenuItem it;
    it.flags = flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_POPUP | MF_SEPARATOR | MF_HELP);
    if (!(flags & MF_SEPARATOR)) {
        it.text = text ? text : "";
    }
    if (flags & MF_POPUP) {
        // The popup must already be in the table. This check comes before push_back, so a refused
        // append leaves the menu as it was. Only the handle is stored: items added to the popup
        // later are found through this one, and destroying the parent destroys the popup too.
        if (!FindMenu(idOrPopup)) {
            return FALSE;
        }
        it.popup = idOrPopup;
    } else {
        it.id = idOrPopup;
    }
    m->items.push_back(it);
    return TRUE;
}

BOOL DestroyMenu(HMENU menu) {
    if (!FindMenu(menu)) {
        return FALSE;
    }
    DestroyMenuTree(menu);
    return TRUE;
}

HMENU GetMenu(HWND window) {
    Window* w = FindWindow(window);
    return w ? w->menu : 0;
}

void DrawMenuBar(HWND window) {
    if (Window* w = FindWindow(window)) {
        // Nothing is drawn here; the frame is only marked as needing it.
        w->frameDirty = true;
    }
}

HMENU GetSubMenu(HMENU menu, int position) {
    Menu* m = FindMenu(menu);
    if (!m || position < 0 || position >= static_cast<int>(m->items.size())) {
        return 0;
    }
    // 0 comes back for an item without a popup as well as for a bad menu or position.
    return m->items[static_cast<size_t>(position)].popup;
}

int GetMenuItemCount(HMENU menu) {
    Menu* m = FindMenu(menu);
    // -1 means an unknown menu, which keeps it apart from an existing menu with no items, 0.
    return m ? static_cast<int>(m->items.size()) : -1;
}

UINT GetMenuItemID(HMENU menu, int position) {
    Menu* m = FindMenu(menu);
    if (!m || position < 0 || position >= static_cast<int>(m->items.size())) {
        return static_cast<UINT>(-1);
    }
    const MenuItem& it = m->items[static_cast<size_t>(position)];
    return it.popup ? static_cast<UINT>(-1) : it.id;
}

UINT GetMenuState(HMENU menu, UINT item, UINT flags) {
    MenuItem* it = FindItem(menu, item, flags);
    if (!it) {
        return static_cast<UINT>(-1);
    }
    // 0 is a valid answer, a plain enabled and unchecked item; only -1 means not found. MF_HELP is
    // left out of the result.
    return static_cast<UINT>(it->flags &
                             (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_POPUP | MF_SEPARATOR));
}

int GetMenuString(HMENU menu, UINT item, LPSTR buffer, int size, UINT flags) {
    MenuItem* it = FindItem(menu, item, flags);
    if (!it || !buffer || size <= 0) {
        return 0;
    }
    // One byte is kept for the terminator: "Options" into a buffer of 5 gives "Opti" and returns
    // 4. The size test above must come first, since a size of 0 would turn size - 1 into a huge
    // count.
    size_t n = std::min(it->text.size(), static_cast<size_t>(size - 1));
    std::memcpy(buffer, it->text.data(), n);
    buffer[n] = 0;
    return static_cast<int>(n);
}

BOOL EnableMenuItem(HMENU menu, UINT item, UINT enable) {
    // The one argument carries both the lookup mode (MF_BYPOSITION) and the new state bits.
    MenuItem* it = FindItem(menu, item, enable);
    if (!it) {
        return -1;
    }
    BOOL old = static_cast<BOOL>(it->flags & (MF_GRAYED | MF_DISABLED));
    // Only the two disabling bits are replaced, so a check mark survives; passing neither bit
    // enables the item. The previous bits are returned, 0 if it was enabled.
    it->flags = (it->flags & ~(MF_GRAYED | MF_DISABLED)) | (enable & (MF_GRAYED | MF_DISABLED));
    // A bar item's state shows at once; popups are drawn when they open.
    for (HWND top : TopLevelWindows()) {
        if (Window* w = FindWindow(top); w && w->menu == menu) {
            w->frameDirty = true;
        }
    }
    return old;
}
}  // namespace win
