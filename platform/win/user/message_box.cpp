// Message boxes: a dialog sized to its text (wrapped at a width a reader takes in), the icon
// the type asks for, and the buttons it names with the default one chosen; in the plain style
// or in the custom-control library's.
#include <algorithm>

#include "platform/win/bwcc.h"
#include "platform/win/gdi/font.h"
#include "platform/win/gdi/geometry.h"
#include "platform/win/user/desktop.h"
#include "platform/win/user/dialogs.h"
#include "platform/win/user/window.h"
#include "platform/win/windows.h"

namespace win {
namespace detail {

namespace {

// Pixels. The margin surrounds the contents and also separates icon from text, so text beside an
// icon starts at 16 + 32 + 16 = 64.
constexpr int kBoxMargin = 16;
constexpr int kIconSize = 32;
constexpr int kMaxTextWidth = 400;
constexpr int kButtonGap = 10;

struct BoxButton {
    int id;
    const char* text;
};

// The order is both the left-to-right layout and what the default-button index counts in, so
// reordering a row changes which button is the default. Types without a case get a single OK.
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
            // Null means no icon, and the layout then reserves no room for one.
            return nullptr;
    }
}

BOOL MessageBoxProc(HWND dialog, UINT msg, WPARAM wp, LPARAM /*lp*/) {
    if (msg != WM_COMMAND) {
        return FALSE;
    }
    int id = wp;
    // Only an id that belongs to a button actually in the box may end it, so a Cancel command in a
    // Yes/No box is swallowed and the box stays open.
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

// Everything is measured before the dialog is created, because its client size is fixed by the
// text, icon, buttons and title together. The children are then placed with the same figures, and
// the modal loop starts last. Returns 0 if the dialog cannot be created.
int RunMessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type, bool bwcc) {
    std::string body = text ? text : "";
    std::string title = caption ? caption : "Error";
    if (!owner) {
        owner = ActiveWindow();
    }
    // These lines serve only to measure; the text control is given the whole unwrapped body.
    std::vector<std::string> lines = WrapText(body, kMaxTextWidth);
    int textW = 0;
    for (const auto& l : lines) {
        textW = std::max(textW, TextWidth(l));
    }
    int textH = static_cast<int>(lines.size()) * kFontHeight;
    LPCSTR iconName = IconFor(type);
    int textX = kBoxMargin + (iconName ? kIconSize + kBoxMargin : 0);
    int bodyH = std::max(textH, iconName ? kIconSize : 0);
    std::vector<BoxButton> buttons = ButtonsFor(type);
    int bw = bwcc ? 72 : 64, bh = bwcc ? 28 : 24;
    // Gaps lie only between buttons: three plain ones take 3 * 64 + 2 * 10 = 212, which needs a
    // client width of at least 244 with the margins.
    int buttonsW =
        static_cast<int>(buttons.size()) * bw + (static_cast<int>(buttons.size()) - 1) * kButtonGap;
    int clientW = std::max(
        {textX + textW + kBoxMargin, buttonsW + 2 * kBoxMargin, TextWidth(title, true) + 60});
    // With an icon and text no taller than it, a plain box is 16 + 32 + 16 + 24 + 16 = 104 high.
    int clientH = kBoxMargin + bodyH + kBoxMargin + bh + kBoxMargin;
    Box scr{0, 0, ScreenWidth(), ScreenHeight()};
    // Centred on the screen, as Windows placed them.
    HWND h = CreateDialogWindow(bwcc ? BORDLGCLASS : "", title,
                                WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, 0, 0, clientW,
                                clientH, 0, MessageBoxProc, 0);
    if (!h) {
        return 0;
    }
    // The outer size, frame and caption included, is read from the finished window, so the box is
    // created at 0, 0 and moved afterwards. A third of the spare height goes above it: a box 150
    // high on a 480 screen lands at 110.
    if (Window* w = FindWindow(h)) {
        w->parent = owner;
        Box wb = WindowScreenBox(*w);
        MoveWindow(h, (scr.W() - wb.W()) / 2, (scr.H() - wb.H()) / 3, wb.W(), wb.H(), FALSE);
    }
    if (iconName) {
        // The id -1, here and on the text, keeps these controls from being taken for a button when
        // MessageBoxProc looks up a command's id.
        HWND ic = CreateWindow(bwcc ? STATIC_CLASS : "STATIC", "", WS_CHILD | WS_VISIBLE | SS_ICON,
                               kBoxMargin, kBoxMargin, kIconSize, kIconSize, h,
                               static_cast<HMENU>(-1), ProgramInstance(), nullptr);
        if (Window* iw = FindWindow(ic)) {
            iw->icon = LoadIcon(0, iconName);
        }
    }
    // Text shorter than the icon is centred against it: height 20 beside 32 starts at 16 + 6 = 22.
    // Taller text starts at the margin.
    int ty = kBoxMargin + (bodyH - textH) / 2;
    // SS_NOPREFIX keeps an ampersand in the message literal instead of making it a mnemonic
    // underline.
    CreateWindow(bwcc ? STATIC_CLASS : "STATIC", body.c_str(),
                 WS_CHILD | WS_VISIBLE | SS_NOPREFIX | (iconName ? SS_LEFT : SS_CENTER),
                 iconName ? textX : kBoxMargin, ty, iconName ? textW + 4 : clientW - 2 * kBoxMargin,
                 textH, h, static_cast<HMENU>(-1), ProgramInstance(), nullptr);
    int bx = (clientW - buttonsW) / 2;
    int by = kBoxMargin + bodyH + kBoxMargin;
    // Bits 8 to 11 of the type hold the default button's index, so MB_DEFBUTTON2 (0x100) gives 1.
    UINT defIndex = (type >> 8) & 0x0F;
    HWND first = 0;
    for (size_t i = 0; i < buttons.size(); ++i) {
        // An index past the last button falls back to the first, so exactly one is the default:
        // index 2 in a Yes/No box selects Yes.
        bool def = i == defIndex || (defIndex >= buttons.size() && i == 0);
        // BWCC buttons with a standard id show the standard face, text and glyph.
        const char* label = bwcc ? "" : buttons[i].text;
        // For a child window the menu argument carries the control id, which comes back in
        // WM_COMMAND.
        HWND b = CreateWindow(
            bwcc ? BUTTON_CLASS : "BUTTON", label,
            WS_CHILD | WS_VISIBLE | WS_TABSTOP | (def ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON), bx, by,
            bw, bh, h, static_cast<HMENU>(buttons[i].id), ProgramInstance(), nullptr);
        if (def) {
            first = b;
        }
        bx += bw + kButtonGap;
    }
    // The default button is recorded as the focus before the modal loop begins.
    if (Window* w = FindWindow(h)) {
        w->lastFocus = first;
    }
    MessageBeep(type);
    return RunModalDialog(h, owner);
}
}  // namespace detail

using namespace detail;

int MessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
    return RunMessageBox(owner, text, caption, type, false);
}
}  // namespace win
