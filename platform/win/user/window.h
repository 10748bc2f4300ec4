// Windows (window_manager.cpp, window_classes.cpp, window_geometry.cpp, window_paint.cpp,
// focus.cpp, window_frame.cpp, scroll_bar.cpp, message_queue.cpp). Programs never include this.
#pragma once

#include <string>
#include <vector>

#include "platform/win/gdi/canvas.h"
#include "platform/win/gdi/geometry.h"
#include "platform/win/windows.h"

namespace win::detail {

struct ScrollBarState {
    int minPos = 0, maxPos = 0, pos = 0;
    int pressed = 0;  // an arrow held down: -1 the up or left one, 1 the other, 0 none
    bool Shown() const { return maxPos > minPos; }
};

struct WindowClass {
    std::string name;
    WNDCLASS wc;
    std::string menuName;
    bool system = false;  // the layer's own classes: never unregistered by a program
};
WindowClass* FindClass(const std::string& name);

struct Window {
    HWND hwnd = 0;
    WindowClass* cls = nullptr;
    std::string className;
    std::string text;
    DWORD style = 0;
    HWND parent = 0;  // child windows: the parent; popups: the owner
    int id = 0;
    HMENU menu = 0;
    Box rect;        // top-level: screen; child: parent's client coordinates
    Box normalRect;  // where a minimised or maximised window returns to
    bool minimized = false, maximized = false;
    std::vector<HWND> children;  // back to front
    WNDPROC proc = nullptr;
    ScrollBarState hbar, vbar;
    bool hasInvalid = false;
    bool erase = false;
    Box invalid;  // client coordinates
    bool frameDirty = true;
    bool destroying = false;
    bool acceptsFiles = false;  // DragAcceptFiles
    // Dialogs.
    bool isDialog = false;
    DLGPROC dlgProc = nullptr;
    bool dlgEnded = false;
    int dlgResult = 0;
    LPARAM dlgParam = 0;
    HWND lastFocus = 0;
    // Controls.
    std::string editText;
    size_t caret = 0;   // insertion point in editText
    size_t anchor = 0;  // the selection's other end: selected is what lies between it and caret
    std::vector<std::string> items;
    int sel = -1, top = 0;
    DWORD lastClickTick = 0;  // list boxes: the last click, for telling a double click
    int lastClickIndex = -1;
    bool pressed = false;
    bool tracking = false;
    HBITMAP face = 0;  // bitmap button face, owned by the control
    HICON icon = 0;    // SS_ICON
};
Window* FindWindow(HWND hwnd);
inline bool IsChild(const Window& w) { return (w.style & WS_CHILD) != 0; }
// Shades ("BorShade" lines and frames) are drawn on the parent's gray and hide nothing: texts that
// lie inside a frame show whichever comes first in the template.
bool IsTransparent(const Window& w);
std::vector<HWND>& TopLevelWindows();
// Geometry on the screen.
Box WindowScreenBox(const Window& w);
Box ClientScreenBox(const Window& w);
Box ClientBoxInWindow(const Window& w);  // client area relative to the window's own corner
int CaptionHeight(const Window& w);
int FrameWidth(const Window& w);
int MenuBarHeight(const Window& w);
Box MenuBarScreenBox(const Window& w);
// Where a window may draw its client area (screen pixels), and its frame.
Region ClientVisibleRegion(const Window& w);
Region WindowVisibleRegion(const Window& w);
HWND TopLevelOf(HWND hwnd);
bool IsDescendant(HWND ancestor, HWND hwnd);
// Invalidates whatever lies under a screen rectangle (the desktop and every window there).
void InvalidateScreenBox(const Box& b);
// Paints frames, the desktop and erases: everything but the WM_PAINT of clients.
void UpdateNonClient();
// A window whose client needs WM_PAINT, or 0.
HWND NextWindowToPaint();
bool WindowEnabledChain(HWND hwnd);
HWND WindowAtScreen(int x, int y);
void DestroyAllWindows();
void UnregisterProgramClasses();
void RegisterSystemClasses();
LRESULT SendMsg(HWND hwnd, UINT msg, WPARAM wp = 0, LPARAM lp = 0);
// Which part of a window a screen point hits.
enum class Hit { Nowhere, Client, Caption, SysMenu, MinBox, MaxBox, Menu, HScroll, VScroll, Frame };
Hit HitTest(const Window& w, int x, int y);
// Paints a window's frame: border, caption, menu bar, scroll bars (or its icon when minimised).
void DrawFrame(Canvas& c, Window& w);
// The small solid triangles of the scroll-bar arrows and the caption's size boxes, and the
// raised light-gray box they sit in.
enum class Arrow { Up, Down, Left, Right };
void DrawArrow(Canvas& c, int cx, int cy, Arrow dir, Pixel p);
void RaisedBox(Canvas& c, Box b);
// A window's scroll bars: thickness (and the length of an arrow box), place on the screen,
// drawing and a click on one.
constexpr int kScrollBarSize = 17;
Box ScrollBarBox(const Window& w, bool horizontal);
void DrawScrollBar(Canvas& c, Box b, bool horizontal, const ScrollBarState& s, bool enabled);
void HandleScrollBarClick(HWND hwnd, bool horizontal, int screenX, int screenY);
// The active top-level window gets the keyboard when nothing has the focus.
HWND ActiveWindow();
void ActivateWindow(HWND hwnd);

// A canvas for a DC (clip, origin), for drawing by controls and frames.
Canvas CanvasForClient(const Window& w);
Canvas CanvasForWindow(const Window& w);
// Messages (message_queue.cpp).
void PostMsg(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
void PurgeMessagesFor(HWND hwnd);

}  // namespace win::detail
