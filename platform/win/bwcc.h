// The custom-control library: the chiselled gray dialog class "BorDlg", buttons "BorBtn"
// (push buttons with the standard OK/Cancel faces, bitmap buttons), static text "BorStatic",
// the lines and frames "BorShade", and its message box.
#pragma once

#include "platform/win/windows.h"

namespace win {

constexpr char BORDLGCLASS[] = "BorDlg";
constexpr char BUTTON_CLASS[] = "BorBtn";
constexpr char STATIC_CLASS[] = "BorStatic";
constexpr char SHADE_CLASS[] = "BorShade";

// BorBtn styles (with the BS_ push-button kinds in the low bits). A bitmap button's face is
// the program's bitmap resource 1000 + its control id, fitted into the button. A push button
// with id IDOK, IDCANCEL, IDYES, IDNO, IDABORT, IDRETRY or IDIGNORE and no text of its own
// shows the standard face for that id (the green check of OK, the red cross of Cancel, ...).
constexpr DWORD BBS_BITMAP = 0x8000;
constexpr DWORD BBS_PARENTNOTIFY = 0x2000;
constexpr DWORD BBS_OWNERDRAW = 0x1000;
// Offset of a bitmap button's face from its id.
constexpr int kBitmapButtonFaceBase = 1000;

// BorShade kinds (low byte of the style): a sunken group frame, dips (lines cut into the
// face) and bumps (lines standing out of it).
constexpr DWORD BSS_GROUP = 1, BSS_HDIP = 2, BSS_VDIP = 3, BSS_HBUMP = 4, BSS_VBUMP = 5;
// BorShade modifiers: a frame standing out instead of sunk in, a frame two pixels deep.
constexpr DWORD BSS_RAISED = 0x8000;
constexpr DWORD BSS_THICK = 0x0100;

// The message box in the library's style; takes the arguments of MessageBox.
int BWCCMessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type);
WORD BWCCGetVersion();

// Start-up step of the library's interface: registers its classes, hands the framework its
// message box (the framework's error boxes then use it) and sets BWCCClassNames, so that the
// framework's standard dialogs come from the BWCC-styled templates (32515 for file open).
void BWCCStartup();

}  // namespace win
