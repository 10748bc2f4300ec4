// What the window and dialog managers know of the control classes: a control's kind, the
// classes' window procedures (which the window manager registers) and the BWCC look the
// dialog manager paints with. Programs never include this.
#pragma once

#include <string>

#include "platform/win/gdi/canvas.h"
#include "platform/win/user/window.h"

namespace win::detail {

// The low bits of a control's style name its kind (BS_DEFPUSHBUTTON, SS_ICON, SS_CENTER, ...).
constexpr DWORD kControlKindMask = 0x0F;
inline DWORD ControlKind(const Window& w) { return w.style & kControlKindMask; }

bool IsButtonClass(const Window& w);  // BUTTON and BorBtn
bool IsStaticClass(const Window& w);  // STATIC and BorStatic

// The window procedures of the control classes; ControlDefProc answers what every control
// answers alike (the SCROLLBAR class, shown as its gray trough, needs nothing more).
LRESULT ButtonProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
LRESULT StaticProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);  // BorShade too
LRESULT EditProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
LRESULT ListBoxProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
LRESULT ControlDefProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
LRESULT DialogWindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
bool IsBwccClass(const std::string& cls);
void PaintBwccControl(Window& w, Canvas& c);
void PaintBwccDialog(Window& w, Canvas& c);

}  // namespace win::detail
