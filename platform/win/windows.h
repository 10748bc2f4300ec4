// The Windows 3.x programming interface the viewer is written against: KERNEL (files, global
// memory), GDI (device contexts, bitmaps, palettes, brushes, blits, text) and USER (window
// classes, windows, messages, menus, dialogs, cursors, icons, message boxes, scroll bars).
//
// Names, types and values are the ones a Win16 programmer knows, inside namespace win. Handles
// are 16-bit, as they were; 0 is never a valid handle. The desktop is true colour, so palettes
// are kept and realised for the record but every pixel is stored as RGB.
#pragma once

#include <cstdint>
#include <memory>

namespace host {
class Presenter;
}

namespace win {

// ---------------------------------------------------------------------------------------------
// Basic types
using BYTE = uint8_t;
using WORD = uint16_t;
using DWORD = uint32_t;
using UINT = uint16_t;
using LONG = int32_t;
using BOOL = int16_t;
using ATOM = uint16_t;
using WPARAM = uint16_t;
using LPARAM = int32_t;
using LRESULT = int32_t;
using COLORREF = uint32_t;
using LPSTR = char*;
using LPCSTR = const char*;
using LPVOID = void*;

constexpr BOOL TRUE = 1;
constexpr BOOL FALSE = 0;

using HANDLE = uint16_t;
using HWND = HANDLE;
using HDC = HANDLE;
using HGDIOBJ = HANDLE;
using HBITMAP = HANDLE;
using HPALETTE = HANDLE;
using HBRUSH = HANDLE;
using HPEN = HANDLE;
using HFONT = HANDLE;
using HRGN = HANDLE;
using HGLOBAL = HANDLE;
using HLOCAL = HANDLE;
using HCURSOR = HANDLE;
using HICON = HANDLE;
using HMENU = HANDLE;
using HINSTANCE = HANDLE;
using HMODULE = HANDLE;
using HTASK = HANDLE;
using HDROP = HANDLE;
using HFILE = int16_t;

constexpr WORD LOWORD(DWORD v) { return static_cast<WORD>(v & 0xFFFF); }
constexpr WORD HIWORD(DWORD v) { return static_cast<WORD>((v >> 16) & 0xFFFF); }
constexpr BYTE LOBYTE(WORD v) { return static_cast<BYTE>(v & 0xFF); }
constexpr BYTE HIBYTE(WORD v) { return static_cast<BYTE>(v >> 8); }
constexpr LONG MAKELONG(WORD lo, WORD hi) {
    return static_cast<LONG>(static_cast<DWORD>(lo) | (static_cast<DWORD>(hi) << 16));
}
constexpr LPARAM MAKELPARAM(WORD lo, WORD hi) { return MAKELONG(lo, hi); }
constexpr COLORREF RGB(BYTE r, BYTE g, BYTE b) {
    return static_cast<COLORREF>(r) | (static_cast<COLORREF>(g) << 8) |
           (static_cast<COLORREF>(b) << 16);
}
constexpr BYTE GetRValue(COLORREF c) { return static_cast<BYTE>(c & 0xFF); }
constexpr BYTE GetGValue(COLORREF c) { return static_cast<BYTE>((c >> 8) & 0xFF); }
constexpr BYTE GetBValue(COLORREF c) { return static_cast<BYTE>((c >> 16) & 0xFF); }

// Resource names are strings or numbers; a number travels in a string pointer whose value is
// at most 0xFFFF, as MAKEINTRESOURCE made it.
inline LPCSTR MAKEINTRESOURCE(WORD id) {
    return reinterpret_cast<LPCSTR>(static_cast<uintptr_t>(id));
}
inline bool IS_INTRESOURCE(LPCSTR name) { return reinterpret_cast<uintptr_t>(name) <= 0xFFFF; }

// ---------------------------------------------------------------------------------------------
// Records
struct RECT {
    int16_t left = 0, top = 0, right = 0, bottom = 0;
};
struct POINT {
    int16_t x = 0, y = 0;
};
using LPRECT = RECT*;

struct PAINTSTRUCT {
    HDC hdc = 0;
    BOOL fErase = FALSE;
    RECT rcPaint;
    BOOL fRestore = FALSE;
    BOOL fIncUpdate = FALSE;
    BYTE rgbReserved[16] = {};
};

#pragma pack(push, 1)
// The 14-byte record GetObject fills for a bitmap. bmBits was a far pointer: here always 0.
struct BITMAP {
    int16_t bmType;
    int16_t bmWidth;
    int16_t bmHeight;
    int16_t bmWidthBytes;
    BYTE bmPlanes;
    BYTE bmBitsPixel;
    DWORD bmBits;
};
#pragma pack(pop)
static_assert(sizeof(BITMAP) == 14, "BITMAP is the 14-byte Win16 record");

struct BITMAPINFOHEADER {
    DWORD biSize;
    LONG biWidth;
    LONG biHeight;
    WORD biPlanes;
    WORD biBitCount;
    DWORD biCompression;
    DWORD biSizeImage;
    LONG biXPelsPerMeter;
    LONG biYPelsPerMeter;
    DWORD biClrUsed;
    DWORD biClrImportant;
};
static_assert(sizeof(BITMAPINFOHEADER) == 40, "BITMAPINFOHEADER is 40 bytes");

struct RGBQUAD {
    BYTE rgbBlue;
    BYTE rgbGreen;
    BYTE rgbRed;
    BYTE rgbReserved;
};
static_assert(sizeof(RGBQUAD) == 4, "RGBQUAD is 4 bytes");

struct BITMAPINFO {
    BITMAPINFOHEADER bmiHeader;
    RGBQUAD bmiColors[1];
};

struct PALETTEENTRY {
    BYTE peRed;
    BYTE peGreen;
    BYTE peBlue;
    BYTE peFlags;
};
struct LOGPALETTE {
    WORD palVersion;
    WORD palNumEntries;
    PALETTEENTRY palPalEntry[1];
};
static_assert(sizeof(LOGPALETTE) == 8, "LOGPALETTE is 4 bytes plus its entries");

struct MSG {
    HWND hwnd = 0;
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    DWORD time = 0;
    POINT pt;
};

using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);
using TIMERPROC = void (*)(HWND, UINT, UINT, DWORD);
using DLGPROC = BOOL (*)(HWND, UINT, WPARAM, LPARAM);

struct WNDCLASS {
    UINT style = 0;
    WNDPROC lpfnWndProc = nullptr;
    int16_t cbClsExtra = 0;
    int16_t cbWndExtra = 0;
    HINSTANCE hInstance = 0;
    HICON hIcon = 0;
    HCURSOR hCursor = 0;
    HBRUSH hbrBackground = 0;
    LPCSTR lpszMenuName = nullptr;
    LPCSTR lpszClassName = nullptr;
};

struct CREATESTRUCT {
    LPVOID lpCreateParams;
    HINSTANCE hInstance;
    HMENU hMenu;
    HWND hwndParent;
    int16_t cy, cx, y, x;
    LONG style;
    LPCSTR lpszName;
    LPCSTR lpszClass;
    DWORD dwExStyle;
};

// ---------------------------------------------------------------------------------------------
// Constants
// Window messages
constexpr UINT WM_NULL = 0x0000, WM_CREATE = 0x0001, WM_DESTROY = 0x0002, WM_MOVE = 0x0003,
               WM_SIZE = 0x0005, WM_ACTIVATE = 0x0006, WM_SETFOCUS = 0x0007, WM_KILLFOCUS = 0x0008,
               WM_ENABLE = 0x000A, WM_SETREDRAW = 0x000B, WM_SETTEXT = 0x000C, WM_GETTEXT = 0x000D,
               WM_GETTEXTLENGTH = 0x000E, WM_PAINT = 0x000F, WM_CLOSE = 0x0010,
               WM_QUERYENDSESSION = 0x0011, WM_QUIT = 0x0012, WM_ERASEBKGND = 0x0014,
               WM_SYSCOLORCHANGE = 0x0015, WM_SHOWWINDOW = 0x0018, WM_SETCURSOR = 0x0020,
               WM_MOUSEACTIVATE = 0x0021, WM_GETMINMAXINFO = 0x0024, WM_NCCREATE = 0x0081,
               WM_NCDESTROY = 0x0082, WM_NCPAINT = 0x0085, WM_GETDLGCODE = 0x0087,
               WM_KEYDOWN = 0x0100, WM_KEYUP = 0x0101, WM_CHAR = 0x0102, WM_SYSKEYDOWN = 0x0104,
               WM_SYSKEYUP = 0x0105, WM_SYSCHAR = 0x0106, WM_INITDIALOG = 0x0110,
               WM_COMMAND = 0x0111, WM_SYSCOMMAND = 0x0112, WM_TIMER = 0x0113, WM_HSCROLL = 0x0114,
               WM_VSCROLL = 0x0115, WM_INITMENU = 0x0116, WM_INITMENUPOPUP = 0x0117,
               WM_MENUSELECT = 0x011F, WM_ENTERIDLE = 0x0121, WM_CTLCOLOR = 0x0019,
               WM_MOUSEMOVE = 0x0200, WM_LBUTTONDOWN = 0x0201, WM_LBUTTONUP = 0x0202,
               WM_LBUTTONDBLCLK = 0x0203, WM_RBUTTONDOWN = 0x0204, WM_RBUTTONUP = 0x0205,
               WM_DROPFILES = 0x0233, WM_QUERYNEWPALETTE = 0x030F, WM_PALETTECHANGED = 0x0311,
               WM_USER = 0x0400;

// Window styles
constexpr DWORD WS_OVERLAPPED = 0x00000000, WS_POPUP = 0x80000000, WS_CHILD = 0x40000000,
                WS_MINIMIZE = 0x20000000, WS_VISIBLE = 0x10000000, WS_DISABLED = 0x08000000,
                WS_CLIPSIBLINGS = 0x04000000, WS_CLIPCHILDREN = 0x02000000,
                WS_MAXIMIZE = 0x01000000, WS_CAPTION = 0x00C00000, WS_BORDER = 0x00800000,
                WS_DLGFRAME = 0x00400000, WS_VSCROLL = 0x00200000, WS_HSCROLL = 0x00100000,
                WS_SYSMENU = 0x00080000, WS_THICKFRAME = 0x00040000, WS_GROUP = 0x00020000,
                WS_TABSTOP = 0x00010000, WS_MINIMIZEBOX = 0x00020000, WS_MAXIMIZEBOX = 0x00010000,
                WS_ICONIC = WS_MINIMIZE,
                WS_OVERLAPPEDWINDOW = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME |
                                      WS_MINIMIZEBOX | WS_MAXIMIZEBOX,
                WS_POPUPWINDOW = WS_POPUP | WS_BORDER | WS_SYSMENU, WS_CHILDWINDOW = WS_CHILD;
constexpr DWORD DS_ABSALIGN = 0x01, DS_SYSMODAL = 0x02, DS_LOCALEDIT = 0x20, DS_SETFONT = 0x40,
                DS_MODALFRAME = 0x80, DS_NOIDLEMSG = 0x100;
constexpr int16_t CW_USEDEFAULT = static_cast<int16_t>(0x8000);

// Class styles
constexpr UINT CS_VREDRAW = 0x0001, CS_HREDRAW = 0x0002, CS_DBLCLKS = 0x0008, CS_OWNDC = 0x0020,
               CS_CLASSDC = 0x0040, CS_PARENTDC = 0x0080, CS_SAVEBITS = 0x0800,
               CS_GLOBALCLASS = 0x4000;

// Control styles and notifications
constexpr DWORD SS_LEFT = 0x00, SS_CENTER = 0x01, SS_RIGHT = 0x02, SS_ICON = 0x03,
                SS_BLACKRECT = 0x04, SS_GRAYRECT = 0x05, SS_WHITERECT = 0x06, SS_BLACKFRAME = 0x07,
                SS_SIMPLE = 0x0B, SS_LEFTNOWORDWRAP = 0x0C, SS_NOPREFIX = 0x80;
constexpr DWORD BS_PUSHBUTTON = 0x00, BS_DEFPUSHBUTTON = 0x01, BS_CHECKBOX = 0x02,
                BS_AUTOCHECKBOX = 0x03, BS_RADIOBUTTON = 0x04, BS_GROUPBOX = 0x07;
constexpr DWORD ES_LEFT = 0x0000, ES_CENTER = 0x0001, ES_RIGHT = 0x0002, ES_LOWERCASE = 0x0010,
                ES_UPPERCASE = 0x0008, ES_AUTOHSCROLL = 0x0080, ES_OEMCONVERT = 0x0400;
constexpr DWORD LBS_NOTIFY = 0x0001, LBS_SORT = 0x0002, LBS_NOREDRAW = 0x0004,
                LBS_STANDARD = 0x00A00003;
constexpr UINT BN_CLICKED = 0, EN_CHANGE = 0x0300, LBN_SELCHANGE = 1, LBN_DBLCLK = 2;
constexpr UINT LB_ADDSTRING = WM_USER + 1, LB_INSERTSTRING = WM_USER + 2,
               LB_DELETESTRING = WM_USER + 3, LB_RESETCONTENT = WM_USER + 5,
               LB_SETCURSEL = WM_USER + 7, LB_GETCURSEL = WM_USER + 9, LB_GETTEXT = WM_USER + 10,
               LB_GETTEXTLEN = WM_USER + 11, LB_GETCOUNT = WM_USER + 12, LB_DIR = WM_USER + 14;
constexpr LRESULT LB_ERR = -1;
constexpr UINT EM_GETSEL = WM_USER + 0, EM_SETSEL = WM_USER + 1, EM_LIMITTEXT = WM_USER + 21;
constexpr UINT DM_GETDEFID = WM_USER + 0, DM_SETDEFID = WM_USER + 1;
constexpr UINT DLGC_WANTARROWS = 0x01, DLGC_WANTTAB = 0x02, DLGC_WANTALLKEYS = 0x04,
               DLGC_WANTCHARS = 0x80, DLGC_BUTTON = 0x2000, DLGC_DEFPUSHBUTTON = 0x0010,
               DLGC_UNDEFPUSHBUTTON = 0x0020, DLGC_STATIC = 0x0100;

// Scroll bars
constexpr int SB_HORZ = 0, SB_VERT = 1, SB_CTL = 2, SB_BOTH = 3;
constexpr UINT SB_LINEUP = 0, SB_LINELEFT = 0, SB_LINEDOWN = 1, SB_LINERIGHT = 1, SB_PAGEUP = 2,
               SB_PAGELEFT = 2, SB_PAGEDOWN = 3, SB_PAGERIGHT = 3, SB_THUMBPOSITION = 4,
               SB_THUMBTRACK = 5, SB_TOP = 6, SB_LEFT = 6, SB_BOTTOM = 7, SB_RIGHT = 7,
               SB_ENDSCROLL = 8;

// Menus
constexpr UINT MF_INSERT = 0x0000, MF_CHANGE = 0x0080, MF_APPEND = 0x0100, MF_DELETE = 0x0200,
               MF_REMOVE = 0x1000, MF_BYCOMMAND = 0x0000, MF_BYPOSITION = 0x0400,
               MF_SEPARATOR = 0x0800, MF_ENABLED = 0x0000, MF_GRAYED = 0x0001, MF_DISABLED = 0x0002,
               MF_UNCHECKED = 0x0000, MF_CHECKED = 0x0008, MF_STRING = 0x0000, MF_POPUP = 0x0010,
               MF_MENUBARBREAK = 0x0020, MF_MENUBREAK = 0x0040, MF_HILITE = 0x0080,
               MF_HELP = 0x4000;

// Message boxes and dialog results
constexpr UINT MB_OK = 0x0000, MB_OKCANCEL = 0x0001, MB_ABORTRETRYIGNORE = 0x0002,
               MB_YESNOCANCEL = 0x0003, MB_YESNO = 0x0004, MB_RETRYCANCEL = 0x0005,
               MB_TYPEMASK = 0x000F, MB_ICONHAND = 0x0010, MB_ICONSTOP = 0x0010,
               MB_ICONQUESTION = 0x0020, MB_ICONEXCLAMATION = 0x0030, MB_ICONASTERISK = 0x0040,
               MB_ICONINFORMATION = 0x0040, MB_ICONMASK = 0x00F0, MB_DEFBUTTON1 = 0x0000,
               MB_DEFBUTTON2 = 0x0100, MB_DEFBUTTON3 = 0x0200, MB_APPLMODAL = 0x0000,
               MB_SYSTEMMODAL = 0x1000, MB_TASKMODAL = 0x2000;
constexpr int IDOK = 1, IDCANCEL = 2, IDABORT = 3, IDRETRY = 4, IDIGNORE = 5, IDYES = 6, IDNO = 7;

// Show commands and WM_SIZE kinds
constexpr int SW_HIDE = 0, SW_SHOWNORMAL = 1, SW_NORMAL = 1, SW_SHOWMINIMIZED = 2,
              SW_SHOWMAXIMIZED = 3, SW_MAXIMIZE = 3, SW_SHOWNOACTIVATE = 4, SW_SHOW = 5,
              SW_MINIMIZE = 6, SW_SHOWMINNOACTIVE = 7, SW_SHOWNA = 8, SW_RESTORE = 9;
constexpr WPARAM SIZE_RESTORED = 0, SIZE_MINIMIZED = 1, SIZE_MAXIMIZED = 2;

// System commands (WM_SYSCOMMAND)
constexpr WPARAM SC_SIZE = 0xF000, SC_MOVE = 0xF010, SC_MINIMIZE = 0xF020, SC_MAXIMIZE = 0xF030,
                 SC_CLOSE = 0xF060, SC_KEYMENU = 0xF100, SC_RESTORE = 0xF120;

// System metrics
constexpr int SM_CXSCREEN = 0, SM_CYSCREEN = 1, SM_CXVSCROLL = 2, SM_CYHSCROLL = 3,
              SM_CYCAPTION = 4, SM_CXBORDER = 5, SM_CYBORDER = 6, SM_CXDLGFRAME = 7,
              SM_CYDLGFRAME = 8, SM_CYVTHUMB = 9, SM_CXHTHUMB = 10, SM_CXICON = 11, SM_CYICON = 12,
              SM_CXCURSOR = 13, SM_CYCURSOR = 14, SM_CYMENU = 15, SM_CXFULLSCREEN = 16,
              SM_CYFULLSCREEN = 17, SM_CYVSCROLL = 20, SM_CXHSCROLL = 21, SM_CXMIN = 28,
              SM_CYMIN = 29, SM_CXSIZE = 30, SM_CYSIZE = 31, SM_CXFRAME = 32, SM_CYFRAME = 33;

// System colours; a class background of (HBRUSH)(COLOR_xxx + 1) paints in that colour.
constexpr int COLOR_SCROLLBAR = 0, COLOR_BACKGROUND = 1, COLOR_ACTIVECAPTION = 2,
              COLOR_INACTIVECAPTION = 3, COLOR_MENU = 4, COLOR_WINDOW = 5, COLOR_WINDOWFRAME = 6,
              COLOR_MENUTEXT = 7, COLOR_WINDOWTEXT = 8, COLOR_CAPTIONTEXT = 9,
              COLOR_ACTIVEBORDER = 10, COLOR_INACTIVEBORDER = 11, COLOR_APPWORKSPACE = 12,
              COLOR_HIGHLIGHT = 13, COLOR_HIGHLIGHTTEXT = 14, COLOR_BTNFACE = 15,
              COLOR_BTNSHADOW = 16, COLOR_GRAYTEXT = 17, COLOR_BTNTEXT = 18,
              COLOR_INACTIVECAPTIONTEXT = 19, COLOR_BTNHIGHLIGHT = 20;

// Stock cursors and icons (load with instance 0)
inline const LPCSTR IDC_ARROW = MAKEINTRESOURCE(32512);
inline const LPCSTR IDC_IBEAM = MAKEINTRESOURCE(32513);
inline const LPCSTR IDC_WAIT = MAKEINTRESOURCE(32514);
inline const LPCSTR IDC_CROSS = MAKEINTRESOURCE(32515);
inline const LPCSTR IDC_SIZE = MAKEINTRESOURCE(32640);  // the four-way arrow of a move
inline const LPCSTR IDC_SIZENWSE = MAKEINTRESOURCE(32642);
inline const LPCSTR IDC_SIZENESW = MAKEINTRESOURCE(32643);
inline const LPCSTR IDC_SIZEWE = MAKEINTRESOURCE(32644);
inline const LPCSTR IDC_SIZENS = MAKEINTRESOURCE(32645);
inline const LPCSTR IDI_APPLICATION = MAKEINTRESOURCE(32512);
inline const LPCSTR IDI_HAND = MAKEINTRESOURCE(32513);
inline const LPCSTR IDI_QUESTION = MAKEINTRESOURCE(32514);
inline const LPCSTR IDI_EXCLAMATION = MAKEINTRESOURCE(32515);
inline const LPCSTR IDI_ASTERISK = MAKEINTRESOURCE(32516);

// Virtual keys
constexpr UINT VK_LBUTTON = 0x01, VK_BACK = 0x08, VK_TAB = 0x09, VK_RETURN = 0x0D, VK_SHIFT = 0x10,
               VK_CONTROL = 0x11, VK_MENU = 0x12, VK_ESCAPE = 0x1B, VK_SPACE = 0x20,
               VK_PRIOR = 0x21, VK_NEXT = 0x22, VK_END = 0x23, VK_HOME = 0x24, VK_LEFT = 0x25,
               VK_UP = 0x26, VK_RIGHT = 0x27, VK_DOWN = 0x28, VK_INSERT = 0x2D, VK_DELETE = 0x2E,
               VK_F1 = 0x70, VK_F4 = 0x73, VK_F10 = 0x79, VK_F12 = 0x7B;
constexpr WPARAM MK_LBUTTON = 0x0001, MK_RBUTTON = 0x0002, MK_SHIFT = 0x0004, MK_CONTROL = 0x0008;

// GDI
constexpr DWORD SRCCOPY = 0x00CC0020, SRCPAINT = 0x00EE0086, SRCAND = 0x008800C6,
                SRCINVERT = 0x00660046, NOTSRCCOPY = 0x00330008, PATCOPY = 0x00F00021,
                BLACKNESS = 0x00000042, WHITENESS = 0x00FF0062, DSTINVERT = 0x00550009;
constexpr UINT DIB_RGB_COLORS = 0, DIB_PAL_COLORS = 1;
constexpr DWORD CBM_INIT = 0x04;
constexpr DWORD BI_RGB = 0;
constexpr int TRANSPARENT = 1, OPAQUE = 2;
constexpr int WHITE_BRUSH = 0, LTGRAY_BRUSH = 1, GRAY_BRUSH = 2, DKGRAY_BRUSH = 3, BLACK_BRUSH = 4,
              NULL_BRUSH = 5, HOLLOW_BRUSH = 5, WHITE_PEN = 6, BLACK_PEN = 7, NULL_PEN = 8,
              SYSTEM_FONT = 13, DEFAULT_PALETTE = 15;
constexpr int PS_SOLID = 0, PS_NULL = 5;
constexpr UINT DT_LEFT = 0x0000, DT_CENTER = 0x0001, DT_RIGHT = 0x0002, DT_VCENTER = 0x0004,
               DT_BOTTOM = 0x0008, DT_WORDBREAK = 0x0010, DT_SINGLELINE = 0x0020,
               DT_NOPREFIX = 0x0800, DT_CALCRECT = 0x0400;

// KERNEL
constexpr UINT GMEM_FIXED = 0x0000, GMEM_MOVEABLE = 0x0002, GMEM_NOCOMPACT = 0x0010,
               GMEM_NODISCARD = 0x0020, GMEM_ZEROINIT = 0x0040, GMEM_MODIFY = 0x0080,
               GMEM_DISCARDABLE = 0x0100, GMEM_SHARE = 0x2000, GMEM_DDESHARE = 0x2000,
               GHND = GMEM_MOVEABLE | GMEM_ZEROINIT, GPTR = GMEM_FIXED | GMEM_ZEROINIT;
constexpr int OF_READ = 0x0000, OF_WRITE = 0x0001, OF_READWRITE = 0x0002, OF_SHARE_COMPAT = 0x0000,
              OF_SHARE_EXCLUSIVE = 0x0010, OF_SHARE_DENY_WRITE = 0x0020,
              OF_SHARE_DENY_READ = 0x0030, OF_SHARE_DENY_NONE = 0x0040;
constexpr HFILE HFILE_ERROR = -1;
constexpr int SEEK_FROM_START = 0, SEEK_FROM_CURRENT = 1, SEEK_FROM_END = 2;

// ---------------------------------------------------------------------------------------------
// KERNEL: files over the host file system. A name is looked up without regard to case, as DOS
// would see the directory. _lread takes a 32-bit count (as _hread did) and returns the bytes
// read, 0 at the end of the file, or HFILE_ERROR.
HFILE _lopen(LPCSTR path, int mode);
LONG _lread(HFILE file, void* buffer, LONG count);
LONG _llseek(HFILE file, LONG offset, int origin);
HFILE _lclose(HFILE file);

// KERNEL: global memory. Blocks come from an emulated global heap with a limit, so a request
// that does not fit fails with 0 instead of exhausting the real computer.
HGLOBAL GlobalAlloc(UINT flags, DWORD bytes);
void* GlobalLock(HGLOBAL mem);
BOOL GlobalUnlock(HGLOBAL mem);
HGLOBAL GlobalFree(HGLOBAL mem);  // 0 on success, the handle when it could not be freed
DWORD GlobalSize(HGLOBAL mem);
DWORD GlobalCompact(DWORD minFree);  // the largest block that could now be allocated

// ---------------------------------------------------------------------------------------------
// GDI
HDC GetDC(HWND window);  // 0: the whole screen
int ReleaseDC(HWND window, HDC dc);
HDC CreateCompatibleDC(HDC dc);
BOOL DeleteDC(HDC dc);
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
BOOL DeleteObject(HGDIOBJ object);
int GetObject(HGDIOBJ object, int size, void* buffer);

HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height);
HBITMAP CreateDIBitmap(HDC dc, const BITMAPINFOHEADER* header, DWORD init, const void* bits,
                       const BITMAPINFO* info, UINT usage);

HPALETTE CreatePalette(const LOGPALETTE* palette);
HPALETTE SelectPalette(HDC dc, HPALETTE palette, BOOL forceBackground);
BOOL UnrealizeObject(HGDIOBJ object);
UINT RealizePalette(HDC dc);
UINT GetPaletteEntries(HPALETTE palette, UINT start, UINT count, PALETTEENTRY* entries);

HBRUSH CreateSolidBrush(COLORREF color);

BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC src, int xSrc, int ySrc, DWORD rop);
BOOL StretchBlt(HDC dest, int x, int y, int width, int height, HDC src, int xSrc, int ySrc,
                int widthSrc, int heightSrc, DWORD rop);

DWORD SetViewportOrg(HDC dc, int x, int y);  // the previous origin, x low word, y high word
DWORD GetViewportOrg(HDC dc);

COLORREF SetPixel(HDC dc, int x, int y, COLORREF color);
COLORREF GetPixel(HDC dc, int x, int y);
BOOL Rectangle(HDC dc, int left, int top, int right, int bottom);
int FillRect(HDC dc, const RECT* rect, HBRUSH brush);
int FrameRect(HDC dc, const RECT* rect, HBRUSH brush);

BOOL TextOut(HDC dc, int x, int y, LPCSTR text, int count);
int DrawText(HDC dc, LPCSTR text, int count, RECT* rect, UINT format);
// The width (low word) and height (high word) of a line of text in the DC's font.
DWORD GetTextExtent(HDC dc, LPCSTR text, int count);
COLORREF SetTextColor(HDC dc, COLORREF color);
int SetBkMode(HDC dc, int mode);

// ---------------------------------------------------------------------------------------------
// USER: window classes and windows
ATOM RegisterClass(const WNDCLASS* wc);
BOOL GetClassInfo(HINSTANCE instance, LPCSTR className, WNDCLASS* wc);

HWND CreateWindow(LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width,
                  int height, HWND parent, HMENU menuOrId, HINSTANCE instance, void* param);
BOOL DestroyWindow(HWND window);
BOOL ShowWindow(HWND window, int command);
BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint);
void GetClientRect(HWND window, RECT* rect);
void GetWindowRect(HWND window, RECT* rect);  // screen coordinates
void ScreenToClient(HWND window, POINT* point);
void InvalidateRect(HWND window, const RECT* rect, BOOL erase);
void UpdateWindow(HWND window);
HDC BeginPaint(HWND window, PAINTSTRUCT* paint);
void EndPaint(HWND window, const PAINTSTRUCT* paint);
BOOL IsWindow(HWND window);
BOOL IsWindowEnabled(HWND window);
BOOL IsIconic(HWND window);
BOOL IsZoomed(HWND window);
BOOL EnableWindow(HWND window, BOOL enable);
HWND GetParent(HWND window);
HWND SetFocus(HWND window);
HWND GetFocus();
HWND SetCapture(HWND window);
void ReleaseCapture();
HWND GetCapture();
void SetWindowText(HWND window, LPCSTR text);
int GetWindowText(HWND window, LPSTR buffer, int size);
int GetSystemMetrics(int index);
int GetKeyState(int virtualKey);

// USER: messages. LPARAM is 32 bits as it was, so messages that carried a far pointer to a
// string (WM_SETTEXT, LB_ADDSTRING, ...) cannot carry a pointer of the real computer; use
// SetWindowText, SetDlgItemText, GetDlgItemText and the list-box functions below instead.
BOOL PostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT SendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void PostQuitMessage(int exitCode);
BOOL GetMessage(MSG* msg, HWND window, UINT first, UINT last);  // FALSE on WM_QUIT
BOOL TranslateMessage(const MSG* msg);
LONG DispatchMessage(const MSG* msg);
LRESULT DefWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void MessageBeep(UINT type);

// USER: timers. A timer comes due every `elapse` milliseconds; GetMessage hands out its WM_TIMER
// when nothing else is waiting (as WM_PAINT, at most one per timer however late), and
// DispatchMessage calls the timer's procedure when it has one. A window's timers end with it.
// Returns the timer's id (a new one for a timer without a window), 0 when none can be made.
UINT SetTimer(HWND window, UINT id, UINT elapse, TIMERPROC proc);
BOOL KillTimer(HWND window, UINT id);

// USER: scroll bars (the window's own bars; SB_CTL for a scroll-bar control)
int SetScrollPos(HWND window, int bar, int pos, BOOL redraw);
int GetScrollPos(HWND window, int bar);
void SetScrollRange(HWND window, int bar, int minPos, int maxPos, BOOL redraw);
void GetScrollRange(HWND window, int bar, int* minPos, int* maxPos);

// USER: menus (templates come from the program's resources, see resource.h)
HMENU LoadMenu(HINSTANCE instance, LPCSTR name);
HMENU CreatePopupMenu();
BOOL AppendMenu(HMENU menu, UINT flags, UINT idOrPopup, LPCSTR text);
BOOL DestroyMenu(HMENU menu);
HMENU GetMenu(HWND window);
void DrawMenuBar(HWND window);
HMENU GetSubMenu(HMENU menu, int position);
int GetMenuItemCount(HMENU menu);
UINT GetMenuItemID(HMENU menu, int position);
UINT GetMenuState(HMENU menu, UINT item, UINT flags);  // (UINT)-1 when there is no such item
int GetMenuString(HMENU menu, UINT item, LPSTR buffer, int size, UINT flags);
BOOL EnableMenuItem(HMENU menu, UINT item, UINT enable);  // previous state, -1 when missing

// USER: dialogs and message boxes
int DialogBoxParam(HINSTANCE instance, LPCSTR templateName, HWND parent, DLGPROC proc,
                   LPARAM param);
HWND CreateDialog(HINSTANCE instance, LPCSTR templateName, HWND parent, DLGPROC proc);
void EndDialog(HWND dialog, int result);
HWND GetDlgItem(HWND dialog, int id);
int GetDlgCtrlID(HWND control);
void SetDlgItemText(HWND dialog, int id, LPCSTR text);
int GetDlgItemText(HWND dialog, int id, LPSTR buffer, int size);
LRESULT SendDlgItemMessage(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam);
// List boxes (what LB_ADDSTRING, LB_GETTEXT and LB_DIR did with string pointers).
int ListBoxAddString(HWND listBox, LPCSTR text);
int ListBoxGetText(HWND listBox, int index, LPSTR buffer, int size);
int MessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type);

// SHELL: files dropped on a window. A window that accepts them gets WM_DROPFILES with the drop in
// wParam; DragQueryFile with index 0xFFFF counts the names, with a smaller one copies that name
// (a DOS path when the file lies under drive C:, else the host's path) and returns its length;
// DragFinish frees the drop. Drops reach only an enabled window, so never one under a modal
// dialog.
void DragAcceptFiles(HWND window, BOOL accept);
UINT DragQueryFile(HDROP drop, UINT index, LPSTR buffer, UINT size);
void DragFinish(HDROP drop);

// USER: cursors, icons, bitmaps from resources
HCURSOR LoadCursor(HINSTANCE instance, LPCSTR name);
HCURSOR SetCursor(HCURSOR cursor);  // the previous cursor
HICON LoadIcon(HINSTANCE instance, LPCSTR name);
BOOL DrawIcon(HDC dc, int x, int y, HICON icon);
// The pointer's place on the screen.
BOOL GetCursorPos(POINT* point);
HBITMAP LoadBitmap(HINSTANCE instance, LPCSTR name);

// ---------------------------------------------------------------------------------------------
// The running program and the machine around it.

// The instance handle of the one program this layer runs (what WinMain received).
HINSTANCE ProgramInstance();
// The show command Windows passed at start.
int ProgramCmdShow();
// The application's start and end, as the framework's application object tells them: the
// desktop comes up (its presenter titled with the program's name); at the end the program's
// window classes go and the presenter is told the program has ended.
void BeginProgram(LPCSTR name);
void FinishProgram();

// Test hooks. A leak of bitmaps, palettes, brushes, pens or device contexts shows in
// LiveGdiObjects; stock objects and the layer's own drawing tools are not counted.
int LiveGdiObjects();
int LiveGlobalBlocks();
DWORD GlobalMemoryInUse();
// The emulated global heap's size (16 MB unless changed).
void SetGlobalMemoryLimit(DWORD bytes);
DWORD GlobalMemoryLimit();
constexpr DWORD kDefaultGlobalMemoryLimit = 16u * 1024u * 1024u;

// Replaces the presenter the desktop is shown through (before the first window is made, or
// between runs). haveScript tells whether a headless presenter answers waits from a key
// script; without one the run ends by itself after a number of idle waits in a row.
void UsePresenter(std::unique_ptr<host::Presenter> presenter, bool haveScript);
// Replaces the desktop's clock (message times, timers, the caret's blink) with
// one a test sets; nullptr puts the usual one back (ResetDesktop does too).
using ClockFn = DWORD (*)();
void UseClock(ClockFn clock);
// Destroys every window, class and menu left over and clears the desktop, so the next run in
// the same process starts afresh (the screen size is read from the settings again).
void ResetDesktop();
// The desktop as the presenter shows it (the whole screen, cursor included when visible).
// Rows top down, 3 bytes per pixel.
struct DesktopPixels {
    int width = 0;
    int height = 0;
    const uint8_t* rgb = nullptr;
};
// Renders the current desktop; valid until the next call.
DesktopPixels CaptureDesktop();
// The colour of one screen pixel (what a screenshot would show there).
COLORREF ScreenPixel(int x, int y);

}  // namespace win
