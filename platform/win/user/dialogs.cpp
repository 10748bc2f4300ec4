// Dialogs: windows built from templates in dialog units, the dialog manager's keyboard (Tab,
// Enter, Esc, mnemonics), and modal runs that disable the owner until the dialog ends.
#include <algorithm>
#include <cctype>

#include "common/ascii.h"
#include "platform/win/bwcc.h"
#include "platform/win/controls/classes.h"
#include "platform/win/gdi/canvas.h"
#include "platform/win/gdi/font.h"
#include "platform/win/gdi/geometry.h"
#include "platform/win/kernel/names.h"
#include "platform/win/resource.h"
#include "platform/win/user/desktop.h"
#include "platform/win/user/dialogs.h"
#include "platform/win/user/window.h"
#include "platform/win/windows.h"

namespace win {
namespace detail {

// Dialog units are quarters of the base unit across and eighths of it down. Multiplying before
// dividing loses a fraction only at the end: with a base unit of 6, 10 units give 60 / 4 = 15,
// where dividing first would give 10.
int DuX(int v) { return (v * kBaseUnitX) / 4; }
int DuY(int v) { return (v * kBaseUnitY) / 8; }

namespace {

// Carries the procedure and its parameter into WM_CREATE, which arrives while CreateWindow is
// still running and its caller has no handle yet. The flag tells a waiting dialog from none, since
// a null procedure is a legal value.
struct PendingDialog {
    DLGPROC proc = nullptr;
    LPARAM param = 0;
    bool set = false;
};
PendingDialog g_pending;

bool IsTabStop(const Window& c) {
    return (c.style & WS_TABSTOP) && (c.style & WS_VISIBLE) && !(c.style & WS_DISABLED);
}

std::vector<HWND> TabStops(HWND dialog) {
    std::vector<HWND> out;
    Window* d = FindWindow(dialog);
    if (!d) {
        return out;
    }
    for (HWND h : d->children) {
        if (Window* c = FindWindow(h); c && IsTabStop(*c)) {
            out.push_back(h);
        }
    }
    return out;
}

// Climbs from a window to the direct child of the dialog that holds it, so focus deep inside a
// compound control counts as that control. Gives 0 for the dialog itself and for windows outside
// it.
HWND ControlOf(HWND dialog, HWND hwnd) {
    Window* w = FindWindow(hwnd);
    while (w && w->parent != dialog && IsChild(*w)) {
        w = FindWindow(w->parent);
    }
    return w && w->parent == dialog ? w->hwnd : 0;
}

void MoveFocus(HWND dialog, bool back) {
    std::vector<HWND> stops = TabStops(dialog);
    if (stops.empty()) {
        return;
    }
    HWND cur = ControlOf(dialog, GetFocus());
    auto it = std::find(stops.begin(), stops.end(), cur);
    int n = static_cast<int>(stops.size());
    // With the focus on no tab stop, Tab starts at the first and Shift+Tab at the last.
    int i = it == stops.end() ? (back ? n - 1 : 0)
                              : static_cast<int>(it - stops.begin()) + (back ? -1 : 1);
    // Adding n before the second remainder wraps a negative index. With three stops, going back
    // from 0 gives -1, then -1 + 3 = 2; going forward from 2 gives 3, then 0.
    SetFocus(stops[static_cast<size_t>(((i % n) + n) % n)]);
}

// Relies on the plain and the default push button having the two lowest button kinds, 0 and 1;
// check boxes, radio buttons and group boxes come above them.
bool IsPushButton(const Window& w) {
    return IsButtonClass(w) && ControlKind(w) <= BS_DEFPUSHBUTTON;
}

// Sends what a click on the control would send. The id need not belong to a control: Esc works in
// a dialog without a Cancel button, with 0 as the handle. The handler may end or destroy the
// dialog, so Window pointers held before the call must not be used after it.
void Command(HWND dialog, int id) {
    HWND ctl = GetDlgItem(dialog, id);
    SendMsg(dialog, WM_COMMAND, static_cast<WPARAM>(id), MAKELPARAM(ctl, BN_CLICKED));
}

bool Mnemonic(HWND dialog, char ch) {
    Window* d = FindWindow(dialog);
    if (!d) {
        return false;
    }
    ch = pcxkit::ToLowerAscii(ch);
    std::vector<HWND> kids = d->children;
    for (size_t i = 0; i < kids.size(); ++i) {
        Window* c = FindWindow(kids[i]);
        if (!c || MnemonicOf(c->text) != ch || (c->style & WS_DISABLED)) {
            continue;
        }
        if (IsPushButton(*c)) {
            Command(dialog, c->id);
            return true;
        }
        // A label: the focus goes to the next control that takes it.
        for (size_t k = i + 1; k < kids.size(); ++k) {
            if (Window* n = FindWindow(kids[k]); n && IsTabStop(*n)) {
                SetFocus(kids[k]);
                return true;
            }
        }
    }
    return false;
}

}  // namespace

// Falls back to IDOK, so Enter still sends a command in a dialog that has no default button.
int DialogDefaultId(HWND dialog) {
    Window* d = FindWindow(dialog);
    if (!d) {
        return IDOK;
    }
    for (HWND h : d->children) {
        if (Window* c = FindWindow(h);
            c && IsPushButton(*c) && ControlKind(*c) == BS_DEFPUSHBUTTON) {
            return c->id;
        }
    }
    return IDOK;
}

// True means the message is used up: the modal loop then neither translates nor dispatches it.
// Messages for windows outside the dialog are left alone.
bool DialogKey(HWND dialog, const MSG& msg) {
    if (!IsDescendant(dialog, msg.hwnd) && msg.hwnd != dialog) {
        return false;
    }
    if (msg.message == WM_KEYDOWN) {
        switch (msg.wParam) {
            case VK_TAB:
                MoveFocus(dialog, GetKeyState(VK_SHIFT) < 0);
                return true;
            case VK_RETURN: {
                Window* f = FindWindow(ControlOf(dialog, GetFocus()));
                // A focused push button takes Enter for itself; from any other control, such as an
                // edit, Enter goes to the default button.
                Command(dialog, f && IsPushButton(*f) ? f->id : DialogDefaultId(dialog));
                return true;
            }
            case VK_ESCAPE:
                Command(dialog, IDCANCEL);
                return true;
            default:
                return false;
        }
    }
    if (msg.message == WM_CHAR) {
        char ch = static_cast<char>(msg.wParam);
        // These keys did their work at WM_KEYDOWN, so their characters are swallowed before they
        // can reach the focused control.
        if (ch == '\r' || ch == '\t' || ch == 0x1B) {
            return true;
        }
        // Outside an edit or a list, a letter works like a mnemonic.
        Window* f = FindWindow(GetFocus());
        bool wantsChars =
            f && (EqualNoCase(f->className, "EDIT") || EqualNoCase(f->className, "LISTBOX"));
        if (!wantsChars && ch != ' ' && Mnemonic(dialog, ch)) {
            return true;
        }
        return false;
    }
    if (msg.message == WM_SYSCHAR) {
        // Alt+Space is the dialog's system menu, not a mnemonic.
        if (msg.wParam == ' ') {
            return false;
        }
        // The message is used up even when no control has this mnemonic.
        Mnemonic(dialog, static_cast<char>(msg.wParam));
        return true;
    }
    return false;
}

LRESULT DialogWindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    Window* w = FindWindow(hwnd);
    if (!w) {
        return 0;
    }
    // Taken and cleared before the dialog procedure runs, so a window it creates in turn cannot
    // pick up the same procedure.
    if (msg == WM_CREATE && g_pending.set) {
        w->isDialog = true;
        w->dlgProc = g_pending.proc;
        w->dlgParam = g_pending.param;
        g_pending = PendingDialog{};
    }
    if (w->dlgProc) {
        BOOL handled = w->dlgProc(hwnd, msg, wp, lp);
        // The answer goes back even when it is FALSE, because it decides who sets the first focus.
        // Falling through to the switch would turn it into TRUE.
        if (msg == WM_INITDIALOG) {
            return handled;
        }
        if (handled) {
            return handled;
        }
        // The procedure may have destroyed the window, so the old pointer is not trusted and the
        // handle is looked up again.
        w = FindWindow(hwnd);
        if (!w) {
            return 0;
        }
    }
    switch (msg) {
        case WM_INITDIALOG:
            return TRUE;
        case WM_ERASEBKGND: {
            Canvas c = CanvasForClient(*w);
            Box cb = ClientBoxInWindow(*w);
            if (EqualNoCase(w->className, BORDLGCLASS)) {
                PaintBwccDialog(*w, c);
            } else {
                FillBox(c, {0, 0, cb.W(), cb.H()}, colors::kWhite);
            }
            return 1;
        }
        // Closing is only a request to cancel; the window stays until the dialog procedure acts on
        // the command.
        case WM_CLOSE:
            Command(hwnd, IDCANCEL);
            return 0;
        default:
            return DefWindowProc(hwnd, msg, wp, lp);
    }
}

HWND CreateDialogWindow(const std::string& className, const std::string& caption, DWORD style,
                        int x, int y, int clientW, int clientH, HWND owner, DLGPROC proc,
                        LPARAM param) {
    std::string cls = className.empty() ? kPlainDialogClass : className;
    g_pending = PendingDialog{proc, param, true};
    // The dialog starts hidden whatever the template says, so it can be sized and filled before it
    // is shown.
    DWORD popup = (style & ~(WS_VISIBLE | WS_CHILD)) | WS_POPUP;
    // Created at 1 by 1 because the frame and caption sizes are read from the finished window; the
    // real size follows below.
    HWND h = CreateWindow(cls.c_str(), caption.c_str(), popup, 0, 0, 1, 1, owner, 0,
                          ProgramInstance(), nullptr);
    // Cleared here too, in case creation failed or the class's own window procedure never took it;
    // the next dialog would otherwise inherit it.
    g_pending = PendingDialog{};
    Window* w = FindWindow(h);
    if (!w) {
        return 0;
    }
    w->isDialog = true;  // a registered class of the program's own may have other ideas
    w->dlgProc = proc;
    w->dlgParam = param;
    // The window's size is the client's plus the frame, caption and menu.
    int f = FrameWidth(*w);
    // For a client of 200 by 100, a frame of 4 and a caption of 20, the window becomes 208 by 128.
    int width = clientW + 2 * f;
    int height = clientH + 2 * f + CaptionHeight(*w);
    int ox = 0, oy = 0;
    if (Window* o = FindWindow(owner)) {
        Box oc = ClientScreenBox(*o);
        ox = oc.l;
        oy = oc.t;
    }
    // The position is relative to the owner's client area, then kept on the screen: at 400 on a
    // screen 640 wide, a dialog 300 wide moves to 340. The inner max keeps the upper limit from
    // going below 0, which std::clamp does not allow; a dialog wider than the screen starts at 0.
    int sx = std::clamp(ox + x, 0, std::max(0, ScreenWidth() - width));
    int sy = std::clamp(oy + y, 0, std::max(0, ScreenHeight() - height));
    MoveWindow(h, sx, sy, width, height, FALSE);
    return h;
}

HWND CreateDialogFromTemplate(const DialogResource& t, HWND owner, DLGPROC proc, LPARAM param) {
    HWND h = CreateDialogWindow(t.className, t.caption, t.style, DuX(t.x), DuY(t.y), DuX(t.cx),
                                DuY(t.cy), owner, proc, param);
    if (!h) {
        return 0;
    }
    for (const DialogItemTemplate& item : t.items) {
        HWND c = CreateWindow(item.className.c_str(), item.text.c_str(), item.style | WS_CHILD,
                              DuX(item.x), DuY(item.y), DuX(item.cx), DuY(item.cy), h,
                              static_cast<HMENU>(item.id), ProgramInstance(), nullptr);
        // One control that cannot be created fails the whole dialog, and destroying it leaves no
        // half-built window behind.
        if (!c) {
            DestroyWindow(h);
            return 0;
        }
    }
    std::vector<HWND> stops = TabStops(h);
    HWND first = stops.empty() ? 0 : stops.front();
    // Sent once all controls exist, so the procedure can fill them. TRUE accepts the first tab
    // stop as the focus; FALSE means the procedure set the focus itself, and that choice is
    // remembered. The procedure may also destroy the dialog here, hence the lookups.
    if (SendMsg(h, WM_INITDIALOG, first, param)) {
        if (Window* w = FindWindow(h)) {
            w->lastFocus = first;
        }
    } else if (Window* w = FindWindow(h)) {
        w->lastFocus = GetFocus();
    }
    return h;
}

int RunModalDialog(HWND dialog, HWND owner) {
    HWND ownerTop = owner ? TopLevelOf(owner) : 0;
    // Only an owner that was enabled is disabled, and only that one is enabled again. A dialog
    // opened over an already disabled owner leaves it disabled at the end.
    bool disabled = ownerTop && IsWindowEnabled(ownerTop);
    if (disabled) {
        EnableWindow(ownerTop, FALSE);
    }
    ShowWindow(dialog, SW_SHOW);
    if (Window* w = FindWindow(dialog); w && w->lastFocus && IsWindow(w->lastFocus)) {
        SetFocus(w->lastFocus);
    }
    // Over the dialog the pointer takes the dialog class's shape (the arrow), whatever the
    // program had set; the program's comes back when the dialog ends.
    HCURSOR classCursor = 0;
    if (Window* w = FindWindow(dialog); w && w->cls) {
        classCursor = w->cls->wc.hCursor;
    }
    const HCURSOR programCursor = SetCursor(classCursor ? classCursor : LoadCursor(0, IDC_ARROW));
    MSG msg;
    for (;;) {
        Window* w = FindWindow(dialog);
        // Tested before each wait, so a dialog ended during WM_INITDIALOG returns without needing
        // another message.
        if (!w || w->dlgEnded || RunEnding()) {
            break;
        }
        // The quit message has been taken from the queue here; it is posted again so that the
        // program's outer loop ends as well.
        if (!GetMessage(&msg, 0, 0, 0)) {
            PostQuitMessage(0);
            break;
        }
        if (!DialogKey(dialog, msg)) {
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
    }
    Window* w = FindWindow(dialog);
    // Read before the window is destroyed. A dialog that vanished or was cut short without
    // EndDialog counts as cancelled.
    int result = w && w->dlgEnded ? w->dlgResult : IDCANCEL;
    // The owner is enabled before the dialog goes, so it can take the activation back.
    if (disabled && IsWindow(ownerTop)) {
        EnableWindow(ownerTop, TRUE);
    }
    if (w) {
        DestroyWindow(dialog);
    }
    if (IsWindow(ownerTop)) {
        ActivateWindow(ownerTop);
    }
    SetCursor(programCursor);
    return result;
}

}  // namespace detail

using namespace detail;

// Returns -1 when the template is not found or the window cannot be built, otherwise the result of
// the modal run.
int DialogBoxParam(HINSTANCE /*instance*/, LPCSTR templateName, HWND parent, DLGPROC proc,
                   LPARAM param) {
    const DialogResource* t = FindDialogResource(templateName);
    if (!t) {
        return -1;
    }
    HWND h = CreateDialogFromTemplate(*t, parent, proc, param);
    if (!h) {
        return -1;
    }
    return RunModalDialog(h, parent);
}

HWND CreateDialog(HINSTANCE /*instance*/, LPCSTR templateName, HWND parent, DLGPROC proc) {
    const DialogResource* t = FindDialogResource(templateName);
    if (!t) {
        return 0;
    }
    HWND h = CreateDialogFromTemplate(*t, parent, proc, 0);
    // The visible style was held back at creation, so it is honoured here, after WM_INITDIALOG. No
    // loop is run and the owner stays enabled.
    if (h && (t->style & WS_VISIBLE)) {
        ShowWindow(h, SW_SHOW);
    }
    return h;
}

// Only marks the dialog; the modal loop destroys it once the current message has been handled.
// Until then the procedure can still read its controls, and a second call replaces the result.
void EndDialog(HWND dialog, int result) {
    Window* w = FindWindow(dialog);
    if (!w) {
        return;
    }
    w->dlgEnded = true;
    w->dlgResult = result;
}

// Looks at direct children only; when several share an id, the first one wins.
HWND GetDlgItem(HWND dialog, int id) {
    Window* d = FindWindow(dialog);
    if (!d) {
        return 0;
    }
    for (HWND h : d->children) {
        if (Window* c = FindWindow(h); c && c->id == id) {
            return h;
        }
    }
    return 0;
}

int GetDlgCtrlID(HWND control) {
    Window* w = FindWindow(control);
    return w ? w->id : 0;
}

void SetDlgItemText(HWND dialog, int id, LPCSTR text) {
    SetWindowText(GetDlgItem(dialog, id), text);
}

int GetDlgItemText(HWND dialog, int id, LPSTR buffer, int size) {
    return GetWindowText(GetDlgItem(dialog, id), buffer, size);
}

LRESULT SendDlgItemMessage(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam) {
    return SendMessage(GetDlgItem(dialog, id), message, wParam, lParam);
}

}  // namespace win
