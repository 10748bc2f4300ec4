// Window classes: the layer's own (the controls, the dialog classes, BWCC's) registered with
// the desktop and never unregistered, and a program's, found by name without regard to case
// and unregistered when the program ends (their background brushes deleted with them).
#include <algorithm>

#include "platform/win/controls/classes.h"
#include "platform/win/kernel/handles.h"
#include "platform/win/kernel/names.h"
#include "platform/win/user/desktop.h"
#include "platform/win/user/dialogs.h"
#include "platform/win/user/window.h"
#include "platform/win/user/window_table.h"
#include "platform/win/windows.h"

namespace win {
namespace detail {

// Keeps window classes in one table keyed by lower-cased name, where the layer's own classes and a
// program's live side by side, told apart by the system flag. RegisterClass and
// RegisterSystemClasses store copies in it, and FindClass returns a pointer to the stored entry,
// or null. Such a pointer to a program's class is good only until UnregisterProgramClasses erases
// the entry.
WindowClass* FindClass(const std::string& name) {
    auto it = Table().classes.find(LowerCase(name));
    return it == Table().classes.end() ? nullptr : &it->second;
}

void RegisterSystemClasses() {
    auto add = [](const char* name, WNDPROC proc, HBRUSH brush) {
        WindowClass cls;
        cls.name = name;
        cls.wc.lpfnWndProc = proc;
        cls.wc.hbrBackground = brush;
        cls.wc.hCursor = 0;
        cls.system = true;
        Table().classes[LowerCase(name)] = cls;
    };
    // A background can be a system colour's index plus one instead of a brush handle; the one
    // keeps colour 0 apart from no brush at all.
    HBRUSH face = static_cast<HBRUSH>(COLOR_BTNFACE + 1);
    HBRUSH window = static_cast<HBRUSH>(COLOR_WINDOW + 1);
    add("BUTTON", ButtonProc, face);
    add("STATIC", StaticProc, face);
    add("EDIT", EditProc, window);
    add("LISTBOX", ListBoxProc, window);
    add("SCROLLBAR", ControlDefProc, face);
    add(kPlainDialogClass, DialogWindowProc, face);
    add("BorDlg", DialogWindowProc, face);
    add("BorBtn", ButtonProc, face);
    add("BorStatic", StaticProc, face);
    add("BorShade", StaticProc, face);
}

void UnregisterProgramClasses() {
    auto& classes = Table().classes;
    for (auto it = classes.begin(); it != classes.end();) {
        if (!it->second.system) {
            HBRUSH brush = it->second.wc.hbrBackground;
            // Values below the first handle are colour indexes plus one, with no object behind
            // them to delete.
            if (brush >= kFirstHandle) {
                DeleteObject(brush);
            }
            it = classes.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace detail

using namespace detail;

ATOM RegisterClass(const WNDCLASS* wc) {
    if (!wc || !wc->lpszClassName || !*wc->lpszClassName || !wc->lpfnWndProc) {
        return 0;
    }
    TheDesktop();
    std::string key = LowerCase(wc->lpszClassName);
    // Names of the layer's classes count too: a program cannot register "Button" beside "BUTTON".
    if (Table().classes.count(key)) {
        return 0;
    }
    WindowClass cls;
    cls.name = wc->lpszClassName;
    cls.wc = *wc;
    if (wc->lpszMenuName) {
        cls.menuName = ResName(wc->lpszMenuName);
    }
    // These point at the caller's strings, which may not outlive the call; name and menuName hold
    // the copies.
    cls.wc.lpszClassName = nullptr;
    cls.wc.lpszMenuName = nullptr;
    Table().classes[key] = cls;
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

}  // namespace win
