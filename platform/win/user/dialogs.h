// Dialogs and message boxes (dialogs.cpp, message_box.cpp). Programs never include this.
#pragma once

#include <string>

#include "platform/win/resource.h"
#include "platform/win/windows.h"

namespace win::detail {

constexpr char kPlainDialogClass[] = "#32770";  // the class of a dialog template without one
int DialogDefaultId(HWND dialog);
bool DialogKey(HWND dialog, const MSG& msg);  // the dialog manager's own keys
// A dialog window with its client area of the given size in pixels, at a position relative to
// the owner's client area; controls are added afterwards.
HWND CreateDialogWindow(const std::string& className, const std::string& caption, DWORD style,
                        int x, int y, int clientW, int clientH, HWND owner, DLGPROC proc,
                        LPARAM param);
HWND CreateDialogFromTemplate(const DialogResource& t, HWND owner, DLGPROC proc, LPARAM param);
int RunModalDialog(HWND dialog, HWND owner);
// Dialog units to pixels.
constexpr int kBaseUnitX = 6;
constexpr int kBaseUnitY = 13;
int DuX(int v);
int DuY(int v);
int RunMessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type, bool bwcc);

}  // namespace win::detail
