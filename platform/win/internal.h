// What the units of the Windows layer share among themselves: the handle space, the desktop's
// pixels, windows, menus, device contexts and the drawing helpers the window frames and
// controls are painted with. Programs never include this. Each section names the units that
// define it; the units' own shared state lives in desktop_internal.h (the desktop and its
// queue), window_internal.h (the window table), gdi_internal.h (GDI objects and DCs) and
// controls_internal.h (what the control classes share).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/win/resource.h"
#include "platform/win/windows.h"

namespace host {
class Presenter;
struct InputEvent;
}  // namespace host

namespace win::detail {

// ---------------------------------------------------------------------------------------------
// Geometry (geometry.cpp): rectangles with exclusive right and bottom edges, in int.
struct Box {
    int l = 0, t = 0, r = 0, b = 0;
    int W() const { return r - l; }
    int H() const { return b - t; }
    bool Empty() const { return r <= l || b <= t; }
    bool Contains(int x, int y) const { return x >= l && x < r && y >= t && y < b; }
    Box Offset(int dx, int dy) const { return {l + dx, t + dy, r + dx, b + dy}; }
    Box Inset(int d) const { return {l + d, t + d, r - d, b - d}; }
};
Box Intersect(const Box& a, const Box& b);
Box Union(const Box& a, const Box& b);
// The parts of a not covered by b, appended to out.
void Subtract(const Box& a, const Box& b, std::vector<Box>& out);
using Region = std::vector<Box>;
Region SubtractFromRegion(const Region& region, const Box& cut);
Region IntersectRegion(const Region& region, const Box& clip);
inline Box ToBox(const RECT& r) { return {r.left, r.top, r.right, r.bottom}; }
RECT ToRect(const Box& b);

// ---------------------------------------------------------------------------------------------
// Handles (handles.cpp): one 16-bit number space for every kind of object, so a handle of one kind
// is never mistaken for another. Numbers below kFirstHandle stay free for the system-colour
// brushes.
constexpr HANDLE kFirstHandle = 0x0100;
HANDLE AllocHandle();
void FreeHandle(HANDLE handle);

// ---------------------------------------------------------------------------------------------
// Pixels (canvas.cpp): 0x00RRGGBB.
using Pixel = uint32_t;
constexpr Pixel ToPixel(COLORREF c) {
    return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
}
constexpr COLORREF ToColorRef(Pixel p) { return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF); }
constexpr Pixel Rgb(int r, int g, int b) {
    return (static_cast<Pixel>(r) << 16) | (static_cast<Pixel>(g) << 8) | static_cast<Pixel>(b);
}

struct Surface {
    int width = 0;
    int height = 0;
    std::vector<Pixel> px;
    void Resize(int w, int h, Pixel fill = 0);
    Pixel* Row(int y) { return px.data() + static_cast<size_t>(y) * static_cast<size_t>(width); }
    const Pixel* Row(int y) const {
        return px.data() + static_cast<size_t>(y) * static_cast<size_t>(width);
    }
};

// The palette of Windows 3.1's default colour scheme.
namespace colors {
constexpr Pixel kBlack = Rgb(0, 0, 0);
constexpr Pixel kWhite = Rgb(255, 255, 255);
constexpr Pixel kLightGray = Rgb(192, 192, 192);
constexpr Pixel kDarkGray = Rgb(128, 128, 128);
constexpr Pixel kNavy = Rgb(0, 0, 128);
constexpr Pixel kTeal = Rgb(0, 128, 128);
constexpr Pixel kDesktop = kTeal;
}  // namespace colors
Pixel SysColor(int index);

// A drawing target with a clip region: every helper below clips to it.
struct Canvas {
    Surface* surface = nullptr;
    Region clip;         // in surface pixels
    int ox = 0, oy = 0;  // offset added to every coordinate
};
void FillBox(Canvas& c, Box b, Pixel p);
void PutPixel(Canvas& c, int x, int y, Pixel p);
void HLine(Canvas& c, int x1, int x2, int y, Pixel p);  // x2 exclusive
void VLine(Canvas& c, int x, int y1, int y2, Pixel p);  // y2 exclusive
void FrameBox(Canvas& c, Box b, Pixel p);
// A 3-D edge: light on the top and left, dark on the bottom and right, `depth` pixels deep.
void Bevel(Canvas& c, Box b, Pixel light, Pixel dark, int depth);
void Line(Canvas& c, int x1, int y1, int x2, int y2, Pixel p);

// ---------------------------------------------------------------------------------------------
// Text (font.cpp): the system font, one face for frames, menus, dialogs and controls.
constexpr int kFontHeight = 16;  // the cell: one line of text
// The rows at the top of the cell above the capitals. A control shorter than a cell (a dialog
// template's 8-unit line) lifts its text by them so the letters and descenders fit.
constexpr int kFontLeading = 2;
int TextWidth(const std::string& text, bool bold = false);
// Draws text with its top at y; returns the width drawn. '&' marks a mnemonic that is
// underlined when mnemonics is true ("&&" a plain '&').
int DrawString(Canvas& c, int x, int y, const std::string& text, Pixel color, bool bold = false,
               bool mnemonics = false);
std::string StripMnemonic(const std::string& text);
// Breaks text into lines at its line ends and between words so that no line is wider than width
// (a single longer word keeps its own line). With mnemonics, '&' markers take no width.
std::vector<std::string> WrapText(const std::string& text, int width, bool mnemonics = false);
char MnemonicOf(const std::string& text);  // lower-case letter after '&', or 0
// Greyed text as Windows 3.x drew it: the text in the given gray, with a white copy one pixel
// down and right when etched.
void DrawGrayString(Canvas& c, int x, int y, const std::string& text, bool mnemonics, bool etched);

// ---------------------------------------------------------------------------------------------
// The desktop (desktop.cpp), input (input.cpp), moving and sizing (move_size.cpp): the screen
// surface and the presenter it is shown through.
struct Desktop;
Desktop& TheDesktop();
Surface& Screen();
int ScreenWidth();
int ScreenHeight();
// Pixels of the whole screen rendered with the cursor, as the presenter gets them.
void RenderDesktop(std::vector<uint8_t>& rgb, int& width, int& height);
// The message loop finds its queue empty: paints, then waits for input (headless: screenshot
// and next script step). Returns false when the run must end (window closed, script rules).
bool WaitForInputAndTranslate();
// Translates one input event into posted messages (or hands it to the active modal tracker).
void TranslateInput(const host::InputEvent& ev);
// Whether the Alt key just released was pressed by itself (its WM_SYSKEYUP opens the menu bar).
bool AltReleasedAlone();
// Whether the run is being ended (window closed, no script and nothing happening).
bool RunEnding();
void NoteProgress();  // something changed: idle waits without a script count from 0 again
void EndProgram();    // presenter told the program ended
DWORD TickCount();
POINT MousePos();
// Something on the screen (pixels, the pointer) may have changed: the next wait shows it.
void ScreenChanged();

// A modal tracker (menu loop, scroll-thumb drag) takes the raw input while it runs.
struct InputHook {
    virtual ~InputHook() = default;
    virtual void OnInput(const host::InputEvent& ev) = 0;
    // A finished tracker lets the rest of a script step through to the windows.
    virtual bool Finished() const = 0;
};
void SetInputHook(InputHook* hook);

// Moving and sizing: a caption dragged with the left button, a sizing border dragged (the
// edges near the point grabbed follow the mouse), and the system menu's Move and Size worked
// with the arrow keys.
void TrackCaptionMove(HWND hwnd, int screenX, int screenY);
void TrackBorderSize(HWND hwnd, int screenX, int screenY);
void TrackKeyboardMoveOrSize(HWND hwnd, bool sizing);
// The pointer has moved to a screen point with no tracker running: over a sizing border it
// takes the sizing shape.
void NotePointerOver(int x, int y);
// The shape the pointer takes instead of the current cursor (a sizing border, a tracker), and,
// while a keyboard tracker places it, where it is drawn; false when the cursor shows as set.
bool PointerOverride(HCURSOR& shape, POINT& at);
bool PointerPlaced();
// The outline of a move or size in progress, inverted over the rendered screen.
void DrawTrackingOutline(Surface& shown);
void ResetTracking();

// ---------------------------------------------------------------------------------------------
// Timers (timers.cpp), all on TickCount's clock: the program's (SetTimer) and the layer's own.
// The earliest tick at which any timer comes due (now when one is overdue); false when none
// is set.
bool NextTimerDue(DWORD& tick);
// A program timer that has come due, as its WM_TIMER (the next due a period from now).
bool TakeDueTimer(MSG& msg);
// Calls the procedure of the timer a WM_TIMER came from; false when it has none.
bool CallTimerProc(const MSG& msg);
void KillTimersOf(HWND hwnd);
// The layer's own timers call back from the waits for input once due, every `elapse`
// milliseconds until stopped; a callback that draws says so with ScreenChanged.
using LayerTimerFn = std::function<void()>;
int StartLayerTimer(DWORD elapse, LayerTimerFn fire);
void RestartLayerTimer(int key, DWORD elapse);  // due `elapse` from now, then every `elapse`
void StopLayerTimer(int key);
bool FireDueLayerTimers();  // whether any fired
void ResetTimers();

// ---------------------------------------------------------------------------------------------
// Menus (menus.cpp, menu_loop.cpp).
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

// ---------------------------------------------------------------------------------------------
// Windows (window_manager.cpp, window_classes.cpp, window_geometry.cpp, window_paint.cpp,
// focus.cpp, window_frame.cpp, scroll_bar.cpp).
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

// ---------------------------------------------------------------------------------------------
// Device contexts and GDI objects (device_contexts.cpp, gdi_objects.cpp, bitmaps.cpp, ...).
// A canvas for a DC (clip, origin), for drawing by controls and frames.
Canvas CanvasForClient(const Window& w);
Canvas CanvasForWindow(const Window& w);
// A DC drawing into a window's client area, for paint code of the layer's own controls.
Pixel BrushPixel(HBRUSH brush, bool* hollow);
// A bitmap's pixels (for drawing faces and icons), or nullptr.
const Surface* BitmapSurface(HBITMAP bitmap);
HBITMAP BitmapFromResource(const BitmapResource& res);
void ResetGdi();

// Cursors and icons (cursors_icons.cpp).
struct IconImage {
    Surface image;
    std::vector<uint8_t> mask;  // 1 where the image shows
    int hotX = 0, hotY = 0;
};
const IconImage* FindIcon(HANDLE icon);  // icons and cursors
void DrawIconImage(Canvas& c, int x, int y, const IconImage& img);
HCURSOR CurrentCursor();
void ResetCursorsAndIcons();
// Stock icon images drawn by the layer.
IconImage MakeStockIcon(WORD id);
IconImage MakeStockCursor(WORD id);

// Dialogs (dialogs.cpp, message_box.cpp).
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

// Controls (controls.cpp, button.cpp, static_control.cpp, edit.cpp, listbox.cpp, bwcc.cpp).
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
int RunMessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type, bool bwcc);
void NotifyParent(Window& w, UINT code);
// The caret's blink (caret.cpp): started and stopped before each wait as the focus comes to an
// edit control and leaves it; an edit paints its caret only while it is shown.
void ServeCaret();
bool CaretShown(const Window& w);
// A key the edit handled shows its caret at once and starts the blink over, even when it moved
// nothing (End at the end of the text), as a caret set again did.
void CaretTouched(const Window& w);
void ResetCaret();

// Messages (message_queue.cpp).
void PostMsg(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
void PurgeMessagesFor(HWND hwnd);

// Host files and global blocks (kernel_files.cpp, kernel_memory.cpp).
// The program's names: drive C: is the directory the program was started in. A DOS name ("C:\\A",
// "\\A" or "a\\b", either slash) splits into its components below the root, "." and ".." done
// with; each component matches the entry spelled exactly so, else one equal without regard to
// case; the DOS path of components is "C:\\A\\B" ("C:\\" for none).
std::vector<std::string> DosComponents(const std::string& name);
std::vector<std::string> MatchDosComponents(const std::vector<std::string>& parts);
std::string DosPath(const std::vector<std::string>& parts);
std::string HostPathOfDos(const std::vector<std::string>& parts);
// The host path of a name the program gave: a DOS name as above, or a host path when it starts
// with '/' (the layer's host side and its tests name host files so).
std::string ResolveHostPath(const std::string& path);
int64_t GlobalBytesFrom(const void* p);
// Device bitmaps live in global memory as they did: their bytes count against the limit.
bool ChargeGlobal(DWORD bytes);
void ReleaseGlobal(DWORD bytes);
// Device contexts the window manager makes for a window's client area.
HDC MakeWindowDC(HWND hwnd, const Region& clip, const Box& clientScreen);
void FreeDC(HDC dc);

// Names (names.cpp): case-insensitive compare.
bool EqualNoCase(const std::string& a, const std::string& b);
std::string LowerCase(std::string s);
// A name as a resource look-up gets it.
std::string ResName(LPCSTR name);

}  // namespace win::detail
