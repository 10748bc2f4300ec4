// Dialogs: windows built from templates in dialog units, the dialog manager's keyboard (Tab,
// Enter, Esc, mnemonics), modal runs that disable the owner, and message boxes.
#include <algorithm>
#include <cctype>

#include "platform/win/bwcc.h"
#include "platform/win/controls_internal.h"
#include "platform/win/windows.h"

namespace win {
namespace detail {

constexpr char kPlainDialogClass[] = "#32770";

// Multiplies before dividing to lose less to rounding: 3 units with a base of 6 give 18 / 4 = 4
// pixels, where dividing first would give 3.
int DuX(int v) { return (v * kBaseUnitX) / 4; }
int DuY(int v) { return (v * kBaseUnitY) / 8; }

namespace {

// Carries the dialog procedure and its parameter into DialogWindowProc. WM_CREATE arrives while
// CreateWindow is still running, before CreateDialogWindow has a handle to store them under.
struct PendingDialog {
    DLGPROC proc = nullptr;
    LPARAM param = 0;
    bool set = false;
};
PendingDialog g_pending;

// Hidden and disabled controls are passed over, so the answer can change while the dialog is open;
// the callers ask afresh each time.
bool IsTabStop(const Window& c) {
    return (c.style & WS_TABSTOP) && (c.style & WS_VISIBLE) && !(c.style & WS_DISABLED);
}

// Looks at direct children only, in the order of the child list, which is thereby the Tab order.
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

// Climbs from a window to the direct child of the dialog that contains it, so that a focus deep
// inside a compound control counts as that control. Gives 0 for the dialog itself and for windows
// outside it.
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
    // When the focus is on no tab stop, Tab starts at the first one and Shift+Tab at the last.
    int i = it == stops.end() ? (back ? n - 1 : 0)
                              : static_cast<int>(it - stops.begin()) + (back ? -1 : 1);
    // The double remainder wraps both ways: of three stops, going back from 0 gives -1, and ((-1 %
    // 3) + 3) % 3 is 2.
    SetFocus(stops[static_cast<size_t>(((i % n) + n) % n)]);
}

bool IsPushButton(const Window& w) {
    return IsButtonClass(w) && ControlKind(w) <= BS_DEFPUSHBUTTON;
}

// Sent, not posted, so the dialog may be ended or gone on return. The control handle is 0 when no
// control has the id, as with Esc in a dialog without a Cancel button.
void Command(HWND dialog, int id) {
    HWND ctl = GetDlgItem(dialog, id);
    SendMsg(dialog, WM_COMMAND, static_cast<WPARAM>(id), MAKELPARAM(ctl, BN_CLICKED));
}

bool Mnemonic(HWND dialog, char ch) {
    Window* d = FindWindow(dialog);
    if (!d) {
        return false;
    }
    ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    std::vector<HWND> kids = d->children;
    for (size_t i = 0; i < kids.size(); ++i) {
        Window* c = FindWindow(kids[i]);
        // The typed letter was lower-cased above, so case makes no difference to the user.
        // Disabled controls do not answer.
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

// Falls back to IDOK even when the dialog has no such button, so Enter always sends some command.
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

// Returns true when the message has been used up; RunModalDialog then does not dispatch it.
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
                // A push button with the focus wins over the default button.
                Window* f = FindWindow(ControlOf(dialog, GetFocus()));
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
        // These characters were queued right behind the key press that has already been acted on.
        // Passed on, they would reach whichever control has the focus now.
        if (ch == '\r' || ch == '\t' || ch == 0x1B) {
            return true;
        }
        // Outside an edit or a list, a letter works like a mnemonic.
        Window* f = FindWindow(GetFocus());
        bool wantsChars =
            f && (EqualNoCase(f->className, "EDIT") || EqualNoCase(f->className, "LISTBOX"));
        // A space is left to the control with the focus.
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
        // The result is ignored: an Alt letter that matches nothing is used up as well.
        Mnemonic(dialog, static_cast<char>(msg.wParam));
        return true;
    }
    return false;
}

// The dialog procedure sees each message first, and what it does not handle falls to the defaults
// below.
LRESULT DialogWindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    Window* w = FindWindow(hwnd);
    if (!w) {
        return 0;
    }
    if (msg == WM_CREATE && g_pending.set) {
        w->isDialog = true;
        w->dlgProc = g_pending.proc;
        w->dlgParam = g_pending.param;
        // Emptied as soon as it is taken, so a dialog created from within this one's procedure
        // finds the slot free.
        g_pending = PendingDialog{};
    }
    if (w->dlgProc) {
        BOOL handled = w->dlgProc(hwnd, msg, wp, lp);
        // Returned even when it is FALSE: CreateDialogFromTemplate reads it as a statement about
        // the focus, and the default below would turn it into TRUE.
        if (msg == WM_INITDIALOG) {
            return handled;
        }
        if (handled) {
            return handled;
        }
        // The dialog procedure may have destroyed the window, so the old pointer must not be used.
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
        case WM_CLOSE:
            // Closing is only a request: it arrives as the Cancel command, and the dialog
            // procedure decides whether the dialog ends.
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
    // Visibility is taken out so that the window does not appear before it has its size and
    // controls; RunModalDialog or CreateDialog shows it later.
    DWORD popup = (style & ~(WS_VISIBLE | WS_CHILD)) | WS_POPUP;
    // Created at a token size, because the frame and caption that go into the real size are asked
    // of the window itself.
    HWND h = CreateWindow(cls.c_str(), caption.c_str(), popup, 0, 0, 1, 1, owner, 0,
                          ProgramInstance(), nullptr);
    // Cleared again in case the class has a procedure of its own that did not take it; the next
    // dialog would otherwise pick up the wrong one.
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
    // With a frame of 4 and a caption of 20, a client area of 200 by 100 needs a window of 208 by
    // 128.
    int width = clientW + 2 * f;
    int height = clientH + 2 * f + CaptionHeight(*w);
    int ox = 0, oy = 0;
    // The position counts from the owner's client area, or from the screen's corner without an
    // owner.
    if (Window* o = FindWindow(owner)) {
        Box oc = ClientScreenBox(*o);
        ox = oc.l;
        oy = oc.t;
    }
    // Keeps the whole window on the screen: at a screen width of 640 and a window width of 208, a
    // wish for 500 becomes 432. The inner max gives a window larger than the screen the position 0
    // instead of an inverted range.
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
        // One control that cannot be created fails the whole dialog, and the window is destroyed
        // so that no half-built one stays behind.
        if (!c) {
            DestroyWindow(h);
            return 0;
        }
    }
    std::vector<HWND> stops = TabStops(h);
    HWND first = stops.empty() ? 0 : stops.front();
    // TRUE lets the first tab stop take the focus; FALSE means the procedure has placed it, and
    // that choice is recorded. RunModalDialog applies lastFocus. The window is looked up again
    // because the procedure may have destroyed it.
    if (SendMsg(h, WM_INITDIALOG, first, param)) {
        if (Window* w = FindWindow(h)) {
            w->lastFocus = first;
        }
    } else if (Window* w = FindWindow(h)) {
        w->lastFocus = GetFocus();
    }
    return h;
}

// Runs a message loop of its own until the dialog is marked as ended, disappears or the run ends,
// then restores the owner and destroys the dialog. Every outcome other than EndDialog gives
// IDCANCEL.
int RunModalDialog(HWND dialog, HWND owner) {
    HWND ownerTop = owner ? TopLevelOf(owner) : 0;
    // An owner that was already disabled, for instance by an outer dialog, is neither touched here
    // nor enabled at the end.
    bool disabled = ownerTop && IsWindowEnabled(ownerTop);
    if (disabled) {
        EnableWindow(ownerTop, FALSE);
    }
    ShowWindow(dialog, SW_SHOW);
    if (Window* w = FindWindow(dialog); w && w->lastFocus && IsWindow(w->lastFocus)) {
        SetFocus(w->lastFocus);
    }
    MSG msg;
    for (;;) {
        // Looked up on every turn, since any dispatched message may have destroyed the dialog.
        Window* w = FindWindow(dialog);
        if (!w || w->dlgEnded || RunEnding()) {
            break;
        }
        if (!GetMessage(&msg, 0, 0, 0)) {
            // Raises the quit flag for the loops further out, because a WM_QUIT taken from the
            // queue would otherwise end this loop only.
            PostQuitMessage(0);
            break;
        }
        if (!DialogKey(dialog, msg)) {
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
    }
    Window* w = FindWindow(dialog);
    int result = w && w->dlgEnded ? w->dlgResult : IDCANCEL;
    // Done before the dialog is destroyed, so the owner is able to take the activation when the
    // dialog goes.
    if (disabled && IsWindow(ownerTop)) {
        EnableWindow(ownerTop, TRUE);
    }
    if (w) {
        DestroyWindow(dialog);
    }
    if (IsWindow(ownerTop)) {
        ActivateWindow(ownerTop);
    }
    return result;
}

// ---------------------------------------------------------------------------------------------
// Message boxes.
namespace {

constexpr int kBoxMargin = 16;
constexpr int kIconSize = 32;
constexpr int kMaxTextWidth = 400;
constexpr int kButtonGap = 10;

struct BoxButton {
    int id;
    const char* text;
};

// An unknown type gets a single OK button, so the list is never empty and RunMessageBox has a
// default to choose.
std::vector<BoxButton> ButtonsFor(UINT type) {
    switch (type & MB_TYPEMASK) {
        case MB_OKCANCEL:
            return {{IDOK, "OK"}, {IDCANCEL, "Cancel"}};
        case MB_ABORTRETRYIGNORE:
            return {{IDABORT, "&Abort"}, {IDRETRY, "&Retry"}, {IDIGNORE, "&Ignore"}};
        case MB_YESNOCANCEL:
            return {{IDYES, "&Yes"}, {IDNO, "&No"}, {IDCANCEL, "Cancel"}};
        case MB_YESNO:
            return {{IDYES, "&Yes"}, {IDNO, "&No"}};
        case MB_RETRYCANCEL:
            return {{IDRETRY, "&Retry"}, {IDCANCEL, "Cancel"}};
        default:
            return {{IDOK, "OK"}};
    }
}

LPCSTR IconFor(UINT type) {
    switch (type & MB_ICONMASK) {
        case MB_ICONHAND:
            return IDI_HAND;
        case MB_ICONQUESTION:
            return IDI_QUESTION;
        case MB_ICONEXCLAMATION:
            return IDI_EXCLAMATION;
        case MB_ICONASTERISK:
            return IDI_ASTERISK;
        default:
            return nullptr;
    }
}

BOOL MessageBoxProc(HWND dialog, UINT msg, WPARAM wp, LPARAM /*lp*/) {
    if (msg != WM_COMMAND) {
        return FALSE;
    }
    int id = wp;
    // A command counts only if the box has a control with that id.
    bool known = GetDlgItem(dialog, id) != 0;
    // Esc closes a box without a Cancel button only when OK is its one button.
    if (id == IDCANCEL && !known) {
        if (GetDlgItem(dialog, IDOK) && !GetDlgItem(dialog, IDNO) && !GetDlgItem(dialog, IDRETRY)) {
            EndDialog(dialog, IDOK);
        }
        return TRUE;
    }
    if (known) {
        EndDialog(dialog, id);
    }
    return TRUE;
}

}  // namespace

int RunMessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type, bool bwcc) {
    std::string body = text ? text : "";
    std::string title = caption ? caption : "Error";
    // Without an owner the active window is used, so that it is blocked while the box is up.
    if (!owner) {
        owner = ActiveWindow();
    }
    std::vector<std::string> lines = WrapText(body, kMaxTextWidth);
    int textW = 0;
    for (const auto& l : lines) {
        textW = std::max(textW, TextWidth(l));
    }
    int textH = static_cast<int>(lines.size()) * kFontHeight;
    LPCSTR iconName = IconFor(type);
    // With an icon the text starts at 16 + 32 + 16 = 64, without one at 16.
    int textX = kBoxMargin + (iconName ? kIconSize + kBoxMargin : 0);
    int bodyH = std::max(textH, iconName ? kIconSize : 0);
    std::vector<BoxButton> buttons = ButtonsFor(type);
    int bw = bwcc ? 72 : 64, bh = bwcc ? 28 : 24;
    int buttonsW =
        static_cast<int>(buttons.size()) * bw + (static_cast<int>(buttons.size()) - 1) * kButtonGap;
    // The widest of three needs decides: the text row, the button row and the title with room to
    // spare. Two plain buttons take 2 * 64 + 10 = 138, so at least 170 with the margins.
    int clientW = std::max(
        {textX + textW + kBoxMargin, buttonsW + 2 * kBoxMargin, TextWidth(title, true) + 60});
    int clientH = kBoxMargin + bodyH + kBoxMargin + bh + kBoxMargin;
    Box scr{0, 0, ScreenWidth(), ScreenHeight()};
    // Centred on the screen, as Windows placed them.
    HWND h = CreateDialogWindow(bwcc ? BORDLGCLASS : "", title,
                                WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, 0, 0, clientW,
                                clientH, 0, MessageBoxProc, 0);
    if (!h) {
        return 0;
    }
    if (Window* w = FindWindow(h)) {
        // The owner is linked only now, as the box was created without one and so is not placed
        // relative to it.
        w->parent = owner;
        Box wb = WindowScreenBox(*w);
        // A third of the spare height goes above the box: 120 high on a screen of 480, it sits at
        // 120.
        MoveWindow(h, (scr.W() - wb.W()) / 2, (scr.H() - wb.H()) / 3, wb.W(), wb.H(), FALSE);
    }
    if (iconName) {
        // The text is empty, so StaticProc loads no icon from the program, and the system icon is
        // put in afterwards.
        HWND ic = CreateWindow(bwcc ? STATIC_CLASS : "STATIC", "", WS_CHILD | WS_VISIBLE | SS_ICON,
                               kBoxMargin, kBoxMargin, kIconSize, kIconSize, h,
                               static_cast<HMENU>(-1), ProgramInstance(), nullptr);
        if (Window* iw = FindWindow(ic)) {
            iw->icon = LoadIcon(0, iconName);
        }
    }
    // Centres short text against the icon: 16 high beside 32, it starts 8 lower.
    int ty = kBoxMargin + (bodyH - textH) / 2;
    CreateWindow(bwcc ? STATIC_CLASS : "STATIC", body.c_str(),
                 WS_CHILD | WS_VISIBLE | SS_NOPREFIX | (iconName ? SS_LEFT : SS_CENTER),
                 iconName ? textX : kBoxMargin, ty, iconName ? textW + 4 : clientW - 2 * kBoxMargin,
                 textH, h, static_cast<HMENU>(-1), ProgramInstance(), nullptr);
    int bx = (clientW - buttonsW) / 2;
    int by = kBoxMargin + bodyH + kBoxMargin;
    // Bits 8 to 11 hold the default button's number from zero: MB_DEFBUTTON2, 0x100, gives 1.
    UINT defIndex = (type >> 8) & 0x0F;
    HWND first = 0;
    for (size_t i = 0; i < buttons.size(); ++i) {
        // A number beyond the last button falls back to the first, so exactly one button is the
        // default.
        bool def = i == defIndex || (defIndex >= buttons.size() && i == 0);
        // BWCC buttons with a standard id show the standard face, text and glyph.
        const char* label = bwcc ? "" : buttons[i].text;
        HWND b = CreateWindow(
            bwcc ? BUTTON_CLASS : "BUTTON", label,
            WS_CHILD | WS_VISIBLE | WS_TABSTOP | (def ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON), bx, by,
            bw, bh, h, static_cast<HMENU>(buttons[i].id), ProgramInstance(), nullptr);
        if (def) {
            // The default button also gets the focus, by way of lastFocus.
            first = b;
        }
        bx += bw + kButtonGap;
    }
    if (Window* w = FindWindow(h)) {
        w->lastFocus = first;
    }
    MessageBeep(type);
    return RunModalDialog(h, owner);
}

}  // namespace detail

using namespace detail;

// Gives -1 when the template is missing or the dialog cannot be built, and otherwise what the
// dialog passed to EndDialog.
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
    // The visible style was stripped at creation, so it is honoured here, once the controls exist
    // and WM_INITDIALOG has been handled.
    if (h && (t->style & WS_VISIBLE)) {
        ShowWindow(h, SW_SHOW);
    }
    return h;
}

// Only marks the dialog. RunModalDialog notices on its next turn and destroys the window, so the
// dialog procedure can go on using it after this call.
void EndDialog(HWND dialog, int result) {
    Window* w = FindWindow(dialog);
    if (!w) {
        return;
    }
    w->dlgEnded = true;
    w->dlgResult = result;
}

// Searches direct children only and returns the first match; with a repeated id, such as the -1 of
// a message box's icon and text, later ones are not found.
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

int MessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
    return RunMessageBox(owner, text, caption, type, false);
}

}  // namespace win
