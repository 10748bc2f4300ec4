// The window manager: classes, the window tree and its z-order, geometry of frames, clipping,
// invalid regions and WM_PAINT, activation and focus.
#include <algorithm>
#include <cstring>
#include <map>

#include "platform/win/internal.h"
#include "platform/win/windows.h"

namespace win {
namespace detail {

// Frame metrics in pixels, as Windows 3.1 had them on VGA.
constexpr int kCaptionHeight = 20;  // with the line beneath
constexpr int kMenuBarHeight = 19;  // with the line beneath
constexpr int kThickFrame = 4;
constexpr int kDialogFrame = 4;
constexpr int kDefaultScrollMax = 100;
constexpr int kCascadeStep = 24;

namespace {

struct WindowTable {
    std::map<HWND, Window> windows;
    std::vector<HWND> topLevel;                  // back to front
    std::map<std::string, WindowClass> classes;  // by lower-case name
    HWND focus = 0, active = 0, capture = 0;
    int cascade = 0;
    Region desktopDirty;
};

WindowTable& Table() {
    static WindowTable t;
    return t;
}

std::vector<HWND>& SiblingsOf(const Window& w) {
    if (IsChild(w)) {
        Window* p = FindWindow(w.parent);
        if (p) {
            return p->children;
        }
    }
    return Table().topLevel;
}

bool HasCaption(const Window& w) { return (w.style & WS_CAPTION) == WS_CAPTION; }
bool ShownChain(const Window& w) {
    const Window* cur = &w;
    while (cur) {
        if (!(cur->style & WS_VISIBLE)) {
            return false;
        }
        if (!IsChild(*cur)) {
            return true;
        }
        const Window* p = FindWindow(cur->parent);
        if (p && p->minimized) {
            return false;
        }
        cur = p;
    }
    return true;
}

void MarkAllInvalid(Window& w) {
    w.frameDirty = true;
    w.hasInvalid = true;
    w.erase = true;
    Box c = ClientBoxInWindow(w);
    w.invalid = {0, 0, c.W(), c.H()};
    for (HWND ch : w.children) {
        if (Window* cw = FindWindow(ch)) {
            MarkAllInvalid(*cw);
        }
    }
}

void InvalidateUnder(Window& w, const Box& b) {
    if (!(w.style & WS_VISIBLE)) {
        return;
    }
    Box wb = WindowScreenBox(w);
    if (Intersect(wb, b).Empty()) {
        return;
    }
    w.frameDirty = true;
    Box cb = ClientScreenBox(w);
    Box i = Intersect(cb, b);
    if (!i.Empty()) {
        Box local = i.Offset(-cb.l, -cb.t);
        w.invalid = w.hasInvalid ? Union(w.invalid, local) : local;
        w.hasInvalid = true;
        w.erase = true;
    }
    for (HWND ch : w.children) {
        if (Window* cw = FindWindow(ch)) {
            InvalidateUnder(*cw, b);
        }
    }
}

void SendSizeAndMove(Window& w, WPARAM kind) {
    Box c = ClientBoxInWindow(w);
    HWND h = w.hwnd;
    SendMsg(h, WM_SIZE, kind, MAKELPARAM(static_cast<WORD>(c.W()), static_cast<WORD>(c.H())));
    Window* again = FindWindow(h);
    if (!again) {
        return;
    }
    Box cs = ClientScreenBox(*again);
    int x = cs.l, y = cs.t;
    if (IsChild(*again)) {
        if (Window* p = FindWindow(again->parent)) {
            Box pc = ClientScreenBox(*p);
            x -= pc.l;
            y -= pc.t;
        }
    }
    SendMsg(h, WM_MOVE, 0,
            MAKELPARAM(static_cast<WORD>(static_cast<int16_t>(x)),
                       static_cast<WORD>(static_cast<int16_t>(y))));
}

HWND ChildAt(const Window& w, int x, int y) {
    for (auto it = w.children.rbegin(); it != w.children.rend(); ++it) {
        Window* c = FindWindow(*it);
        if (!c || !(c->style & WS_VISIBLE)) {
            continue;
        }
        if (WindowScreenBox(*c).Contains(x, y) && ClientScreenBox(w).Contains(x, y)) {
            HWND deeper = ChildAt(*c, x, y);
            return deeper ? deeper : *it;
        }
    }
    return 0;
}

void DestroyTree(HWND h);

void ActivateNext(HWND gone) {
    auto& top = Table().topLevel;
    for (auto it = top.rbegin(); it != top.rend(); ++it) {
        Window* w = FindWindow(*it);
        if (w && *it != gone && (w->style & WS_VISIBLE) && !w->destroying &&
            WindowEnabledChain(*it)) {
            ActivateWindow(*it);
            return;
        }
    }
    Table().active = 0;
    Table().focus = 0;
}

}  // namespace

Window* FindWindow(HWND hwnd) {
    auto it = Table().windows.find(hwnd);
    return it == Table().windows.end() ? nullptr : &it->second;
}

std::vector<HWND>& TopLevelWindows() { return Table().topLevel; }

WindowClass* FindClass(const std::string& name) {
    auto it = Table().classes.find(LowerCase(name));
    return it == Table().classes.end() ? nullptr : &it->second;
}

int CaptionHeight(const Window& w) { return HasCaption(w) ? kCaptionHeight : 0; }

int FrameWidth(const Window& w) {
    if (w.style & WS_THICKFRAME) {
        return kThickFrame;
    }
    if (w.isDialog && (w.style & DS_MODALFRAME)) {
        return kDialogFrame;
    }
    if ((w.style & WS_CAPTION) == WS_DLGFRAME) {
        return kDialogFrame;
    }
    if (w.style & (WS_BORDER | WS_DLGFRAME)) {
        return 1;
    }
    return 0;
}

int MenuBarHeight(const Window& w) { return !IsChild(w) && w.menu ? kMenuBarHeight : 0; }

Box WindowScreenBox(const Window& w) {
    if (!IsChild(w)) {
        return w.rect;
    }
    Window* p = FindWindow(w.parent);
    if (!p) {
        return w.rect;
    }
    Box pc = ClientScreenBox(*p);
    return w.rect.Offset(pc.l, pc.t);
}

Box ClientBoxInWindow(const Window& w) {
    if (w.minimized) {
        return {0, 0, 0, 0};
    }
    int f = FrameWidth(w);
    Box b{f, f + CaptionHeight(w) + MenuBarHeight(w), w.rect.W() - f, w.rect.H() - f};
    if ((w.style & WS_VSCROLL) && w.vbar.Shown()) {
        b.r -= kScrollBarSize - (f > 0 ? 1 : 0);
    }
    if ((w.style & WS_HSCROLL) && w.hbar.Shown()) {
        b.b -= kScrollBarSize - (f > 0 ? 1 : 0);
    }
    if (b.r < b.l) {
        b.r = b.l;
    }
    if (b.b < b.t) {
        b.b = b.t;
    }
    return b;
}

Box ClientScreenBox(const Window& w) {
    Box wb = WindowScreenBox(w);
    return ClientBoxInWindow(w).Offset(wb.l, wb.t);
}

Box MenuBarScreenBox(const Window& w) {
    Box wb = WindowScreenBox(w);
    int f = FrameWidth(w);
    int top = wb.t + f + CaptionHeight(w);
    return {wb.l + f, top, wb.r - f, top + MenuBarHeight(w) - 1};
}

Region WindowVisibleRegion(const Window& w) {
    if (!ShownChain(w)) {
        return {};
    }
    Region r{Intersect(WindowScreenBox(w), Box{0, 0, ScreenWidth(), ScreenHeight()})};
    const Window* cur = &w;
    while (cur) {
        std::vector<HWND>& sib = SiblingsOf(*cur);
        auto pos = std::find(sib.begin(), sib.end(), cur->hwnd);
        if (pos != sib.end()) {
            for (auto it = pos + 1; it != sib.end(); ++it) {
                Window* above = FindWindow(*it);
                if (above && (above->style & WS_VISIBLE) && !IsTransparent(*above)) {
                    r = SubtractFromRegion(r, WindowScreenBox(*above));
                }
            }
        }
        if (!IsChild(*cur)) {
            break;
        }
        Window* p = FindWindow(cur->parent);
        if (!p) {
            break;
        }
        r = IntersectRegion(r, ClientScreenBox(*p));
        cur = p;
    }
    return r;
}

Region ClientVisibleRegion(const Window& w) {
    Region r = IntersectRegion(WindowVisibleRegion(w), ClientScreenBox(w));
    for (HWND ch : w.children) {
        Window* c = FindWindow(ch);
        if (c && (c->style & WS_VISIBLE) && !IsTransparent(*c)) {
            r = SubtractFromRegion(r, WindowScreenBox(*c));
        }
    }
    return r;
}

HWND TopLevelOf(HWND hwnd) {
    Window* w = FindWindow(hwnd);
    while (w && IsChild(*w)) {
        Window* p = FindWindow(w->parent);
        if (!p) {
            break;
        }
        w = p;
    }
    return w ? w->hwnd : 0;
}

bool IsDescendant(HWND ancestor, HWND hwnd) {
    Window* w = FindWindow(hwnd);
    while (w) {
        if (w->hwnd == ancestor) {
            return true;
        }
        if (!IsChild(*w)) {
            return false;
        }
        w = FindWindow(w->parent);
    }
    return false;
}

bool WindowEnabledChain(HWND hwnd) {
    Window* w = FindWindow(hwnd);
    while (w) {
        if (w->style & WS_DISABLED) {
            return false;
        }
        if (!IsChild(*w)) {
            return true;
        }
        w = FindWindow(w->parent);
    }
    return false;
}

void InvalidateScreenBox(const Box& b) {
    if (b.Empty()) {
        return;
    }
    Table().desktopDirty.push_back(b);
    for (HWND h : Table().topLevel) {
        if (Window* w = FindWindow(h)) {
            InvalidateUnder(*w, b);
        }
    }
}

HWND WindowAtScreen(int x, int y) {
    auto& top = Table().topLevel;
    for (auto it = top.rbegin(); it != top.rend(); ++it) {
        Window* w = FindWindow(*it);
        if (!w || !(w->style & WS_VISIBLE) || !WindowScreenBox(*w).Contains(x, y)) {
            continue;
        }
        HWND c = ChildAt(*w, x, y);
        return c ? c : *it;
    }
    return 0;
}

Hit HitTest(const Window& w, int x, int y) {
    Box wb = WindowScreenBox(w);
    if (!wb.Contains(x, y)) {
        return Hit::Nowhere;
    }
    if (w.minimized) {
        return Hit::Caption;
    }
    Box cb = ClientScreenBox(w);
    if (cb.Contains(x, y)) {
        return Hit::Client;
    }
    if ((w.style & WS_VSCROLL) && w.vbar.Shown() && x >= cb.r && y >= cb.t && y < cb.b) {
        return Hit::VScroll;
    }
    if ((w.style & WS_HSCROLL) && w.hbar.Shown() && y >= cb.b && x >= cb.l && x < cb.r) {
        return Hit::HScroll;
    }
    int f = FrameWidth(w);
    if (HasCaption(w)) {
        Box cap{wb.l + f, wb.t + f, wb.r - f, wb.t + f + kCaptionHeight - 1};
        if (cap.Contains(x, y)) {
            int box = kCaptionHeight - 1;
            if ((w.style & WS_SYSMENU) && x < cap.l + box) {
                return Hit::SysMenu;
            }
            int right = cap.r;
            if (w.style & WS_MAXIMIZEBOX) {
                if (x >= right - box) {
                    return Hit::MaxBox;
                }
                right -= box;
            }
            if ((w.style & WS_MINIMIZEBOX) && x >= right - box) {
                return Hit::MinBox;
            }
            return Hit::Caption;
        }
    }
    if (MenuBarHeight(w) && MenuBarScreenBox(w).Contains(x, y)) {
        return Hit::Menu;
    }
    return Hit::Frame;
}

void UpdateNonClient() {
    WindowTable& t = Table();
    if (!t.desktopDirty.empty()) {
        Region r = t.desktopDirty;
        t.desktopDirty.clear();
        for (HWND h : t.topLevel) {
            Window* w = FindWindow(h);
            if (w && (w->style & WS_VISIBLE)) {
                r = SubtractFromRegion(r, WindowScreenBox(*w));
            }
        }
        Canvas c;
        c.surface = &Screen();
        c.clip = r;
        FillBox(c, {0, 0, ScreenWidth(), ScreenHeight()}, colors::kDesktop);
    }
    // Frames of every window that needs one, parents before children.
    std::vector<HWND> todo(t.topLevel.begin(), t.topLevel.end());
    for (size_t i = 0; i < todo.size(); ++i) {
        Window* w = FindWindow(todo[i]);
        if (!w) {
            continue;
        }
        for (HWND ch : w->children) {
            todo.push_back(ch);
        }
        if (!w->frameDirty) {
            continue;
        }
        w->frameDirty = false;
        if (!ShownChain(*w)) {
            continue;
        }
        Canvas c = CanvasForWindow(*w);
        if (!w->minimized) {
            c.clip = SubtractFromRegion(c.clip, ClientScreenBox(*w));
        }
        DrawFrame(c, *w);
    }
}

HWND NextWindowToPaint() {
    std::vector<HWND> todo(Table().topLevel.begin(), Table().topLevel.end());
    for (size_t i = 0; i < todo.size(); ++i) {
        Window* w = FindWindow(todo[i]);
        if (!w) {
            continue;
        }
        if (w->hasInvalid) {
            if (!ShownChain(*w) || w->minimized) {
                w->hasInvalid = false;
            } else {
                return w->hwnd;
            }
        }
        for (HWND ch : w->children) {
            todo.push_back(ch);
        }
    }
    return 0;
}

Canvas CanvasForClient(const Window& w) {
    Canvas c;
    c.surface = &Screen();
    c.clip = ClientVisibleRegion(w);
    Box cb = ClientScreenBox(w);
    c.ox = cb.l;
    c.oy = cb.t;
    return c;
}

Canvas CanvasForWindow(const Window& w) {
    Canvas c;
    c.surface = &Screen();
    c.clip = WindowVisibleRegion(w);
    Box wb = WindowScreenBox(w);
    c.ox = wb.l;
    c.oy = wb.t;
    return c;
}

HWND ActiveWindow() { return Table().active; }

void ActivateWindow(HWND hwnd) {
    WindowTable& t = Table();
    Window* w = FindWindow(hwnd);
    if (!w || IsChild(*w)) {
        return;
    }
    auto& top = t.topLevel;
    auto it = std::find(top.begin(), top.end(), hwnd);
    bool wasFront = it != top.end() && it + 1 == top.end();
    if (it != top.end() && !wasFront) {
        top.erase(it);
        top.push_back(hwnd);
        InvalidateScreenBox(WindowScreenBox(*w));
    }
    HWND old = t.active;
    if (old == hwnd) {
        return;
    }
    t.active = hwnd;
    if (Window* o = FindWindow(old)) {
        o->frameDirty = true;
        SendMsg(old, WM_ACTIVATE, 0, 0);
    }
    w->frameDirty = true;
    SendMsg(hwnd, WM_ACTIVATE, 1, 0);
    w = FindWindow(hwnd);
    if (w && !IsDescendant(hwnd, t.focus)) {
        SetFocus(w->lastFocus && IsDescendant(hwnd, w->lastFocus) ? w->lastFocus : hwnd);
    }
}

void RegisterSystemClasses() {
    auto add = [](const char* name, WNDPROC proc, HBRUSH brush) {
        WindowClass c;
        c.name = name;
        c.wc.lpfnWndProc = proc;
        c.wc.hbrBackground = brush;
        c.wc.hCursor = 0;
        c.system = true;
        Table().classes[LowerCase(name)] = c;
    };
    HBRUSH face = static_cast<HBRUSH>(COLOR_BTNFACE + 1);
    HBRUSH window = static_cast<HBRUSH>(COLOR_WINDOW + 1);
    add("BUTTON", ButtonProc, face);
    add("STATIC", StaticProc, face);
    add("EDIT", EditProc, window);
    add("LISTBOX", ListBoxProc, window);
    add("SCROLLBAR", ControlDefProc, face);
    add("#32770", DialogWindowProc, face);
    add("BorDlg", DialogWindowProc, face);
    add("BorBtn", ButtonProc, face);
    add("BorStatic", StaticProc, face);
    add("BorShade", StaticProc, face);
}

void UnregisterProgramClasses() {
    auto& classes = Table().classes;
    for (auto it = classes.begin(); it != classes.end();) {
        if (!it->second.system) {
            HBRUSH b = it->second.wc.hbrBackground;
            if (b >= kFirstHandle) {
                DeleteObject(b);
            }
            it = classes.erase(it);
        } else {
            ++it;
        }
    }
}

void DestroyAllWindows() {
    std::vector<HWND> top = Table().topLevel;
    for (auto it = top.rbegin(); it != top.rend(); ++it) {
        DestroyWindow(*it);
    }
    WindowTable& t = Table();
    t.windows.clear();
    t.topLevel.clear();
    t.focus = t.active = t.capture = 0;
    t.cascade = 0;
    t.desktopDirty.clear();
}

namespace {

void DestroyTree(HWND h) {
    Window* w = FindWindow(h);
    if (!w) {
        return;
    }
    w->destroying = true;
    SendMsg(h, WM_DESTROY, 0, 0);
    w = FindWindow(h);
    if (!w) {
        return;
    }
    std::vector<HWND> kids = w->children;
    for (HWND k : kids) {
        DestroyTree(k);
    }
    w = FindWindow(h);
    if (!w) {
        return;
    }
    SendMsg(h, WM_NCDESTROY, 0, 0);
    w = FindWindow(h);
    if (!w) {
        return;
    }
    WindowTable& t = Table();
    if (t.focus == h) {
        t.focus = 0;
    }
    if (t.capture == h) {
        t.capture = 0;
    }
    if (w->menu && !IsChild(*w)) {
        DestroyMenuTree(w->menu);
    }
    if (w->face) {
        DeleteObject(w->face);
    }
    std::vector<HWND>& sib = SiblingsOf(*w);
    sib.erase(std::remove(sib.begin(), sib.end(), h), sib.end());
    PurgeMessagesFor(h);
    t.windows.erase(h);
    FreeHandle(h);
}

}  // namespace

}  // namespace detail

using namespace detail;

ATOM RegisterClass(const WNDCLASS* wc) {
    if (!wc || !wc->lpszClassName || !*wc->lpszClassName || !wc->lpfnWndProc) {
        return 0;
    }
    TheDesktop();
    std::string key = LowerCase(wc->lpszClassName);
    if (Table().classes.count(key)) {
        return 0;
    }
    WindowClass c;
    c.name = wc->lpszClassName;
    c.wc = *wc;
    if (wc->lpszMenuName) {
        c.menuName = ResName(wc->lpszMenuName);
    }
    c.wc.lpszClassName = nullptr;
    c.wc.lpszMenuName = nullptr;
    Table().classes[key] = c;
    return static_cast<ATOM>(0xC000 + Table().classes.size());
}

BOOL GetClassInfo(HINSTANCE /*instance*/, LPCSTR className, WNDCLASS* wc) {
    TheDesktop();
    WindowClass* c = className ? FindClass(className) : nullptr;
    if (!c || !wc) {
        return FALSE;
    }
    *wc = c->wc;
    return TRUE;
}

HWND CreateWindow(LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width,
                  int height, HWND parent, HMENU menuOrId, HINSTANCE /*instance*/,
                  void* /*param*/) {
    TheDesktop();
    WindowClass* cls = className ? FindClass(className) : nullptr;
    if (!cls) {
        return 0;
    }
    bool child = (style & WS_CHILD) != 0;
    if (child && !FindWindow(parent)) {
        return 0;
    }
    if (parent && !FindWindow(parent)) {
        return 0;
    }
    HWND h = AllocHandle();
    if (!h) {
        return 0;
    }
    WindowTable& t = Table();
    Window w;
    w.hwnd = h;
    w.cls = cls;
    w.className = cls->name;
    w.text = windowName ? windowName : "";
    w.style = style;
    w.parent = parent;
    w.proc = cls->wc.lpfnWndProc;
    if (child) {
        w.id = menuOrId;
    } else {
        w.menu = menuOrId;
        if (!w.menu && !cls->menuName.empty()) {
            w.menu = LoadMenu(ProgramInstance(), cls->menuName.c_str());
        }
    }
    if (style & WS_VSCROLL) {
        w.vbar.maxPos = kDefaultScrollMax;
    }
    if (style & WS_HSCROLL) {
        w.hbar.maxPos = kDefaultScrollMax;
    }
    if (x == CW_USEDEFAULT) {
        if (child) {
            x = 0;
            y = 0;
        } else {
            x = y = kCascadeStep * (t.cascade % 8);
            ++t.cascade;
        }
    }
    if (width == CW_USEDEFAULT) {
        if (child) {
            width = 0;
            height = 0;
        } else {
            width = ScreenWidth() * 3 / 4;
            height = ScreenHeight() * 3 / 4;
        }
    }
    w.rect = {x, y, x + std::max(0, width), y + std::max(0, height)};
    w.normalRect = w.rect;
    t.windows[h] = std::move(w);
    if (child) {
        FindWindow(parent)->children.push_back(h);
    } else {
        t.topLevel.push_back(h);
    }
    if (SendMsg(h, WM_CREATE, 0, 0) == -1) {
        DestroyWindow(h);
        return 0;
    }
    Window* made = FindWindow(h);
    if (!made) {
        return 0;
    }
    SendSizeAndMove(*made, SIZE_RESTORED);
    made = FindWindow(h);
    if (!made) {
        return 0;
    }
    if (made->style & WS_VISIBLE) {
        made->style &= ~WS_VISIBLE;
        ShowWindow(h, SW_SHOW);
    }
    if (!child) {
        NoteProgress();
    }
    return h;
}

BOOL DestroyWindow(HWND window) {
    Window* w = FindWindow(window);
    if (!w || w->destroying) {
        return FALSE;
    }
    bool top = !IsChild(*w);
    bool wasActive = Table().active == window;
    Box area = WindowScreenBox(*w);
    bool shown = ShownChain(*w);
    if (IsDescendant(window, Table().focus)) {
        Table().focus = 0;
    }
    DestroyTree(window);
    if (shown) {
        InvalidateScreenBox(area);
    }
    if (top) {
        NoteProgress();
        if (wasActive) {
            Table().active = 0;
            ActivateNext(window);
        }
    }
    return TRUE;
}

BOOL ShowWindow(HWND window, int command) {
    Window* w = FindWindow(window);
    if (!w) {
        return FALSE;
    }
    BOOL wasVisible = (w->style & WS_VISIBLE) ? TRUE : FALSE;
    if (command == SW_HIDE) {
        if (!wasVisible) {
            return FALSE;
        }
        Box area = WindowScreenBox(*w);
        w->style &= ~WS_VISIBLE;
        InvalidateScreenBox(area);
        if (Table().active == window) {
            ActivateNext(window);
        }
        return wasVisible;
    }
    Box before = WindowScreenBox(*w);
    WPARAM sizeKind = SIZE_RESTORED;
    bool sized = false;
    if ((command == SW_MINIMIZE || command == SW_SHOWMINIMIZED || command == SW_SHOWMINNOACTIVE) &&
        !w->minimized && !IsChild(*w)) {
        if (!w->maximized) {
            w->normalRect = w->rect;
        }
        w->minimized = true;
        w->maximized = false;
        constexpr int kIconBox = 64;
        w->rect = {8, ScreenHeight() - kIconBox - 8, 8 + kIconBox, ScreenHeight() - 8};
        sizeKind = SIZE_MINIMIZED;
        sized = true;
    } else if (command == SW_SHOWMAXIMIZED && !w->maximized && !IsChild(*w)) {
        if (!w->minimized) {
            w->normalRect = w->rect;
        }
        w->minimized = false;
        w->maximized = true;
        int f = FrameWidth(*w);
        w->rect = {-f, -f, ScreenWidth() + f, ScreenHeight() + f};
        sizeKind = SIZE_MAXIMIZED;
        sized = true;
    } else if ((command == SW_RESTORE || command == SW_SHOWNORMAL) &&
               (w->minimized || w->maximized)) {
        w->minimized = false;
        w->maximized = false;
        w->rect = w->normalRect;
        sized = true;
    }
    w->style |= WS_VISIBLE;
    InvalidateScreenBox(before);
    MarkAllInvalid(*w);
    InvalidateScreenBox(WindowScreenBox(*w));
    if (sized) {
        SendSizeAndMove(*w, sizeKind);
        w = FindWindow(window);
        if (!w) {
            return wasVisible;
        }
    }
    bool activate =
        command != SW_SHOWNOACTIVATE && command != SW_SHOWNA && command != SW_SHOWMINNOACTIVE;
    if (activate && !IsChild(*w)) {
        ActivateWindow(window);
    }
    return wasVisible;
}

BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL /*repaint*/) {
    Window* w = FindWindow(window);
    if (!w) {
        return FALSE;
    }
    Box oldScreen = WindowScreenBox(*w);
    Box oldRect = w->rect;
    Box fresh{x, y, x + std::max(0, width), y + std::max(0, height)};
    if (fresh.l == oldRect.l && fresh.t == oldRect.t && fresh.W() == oldRect.W() &&
        fresh.H() == oldRect.H()) {
        MarkAllInvalid(*w);
        return TRUE;
    }
    w->rect = fresh;
    if (!w->minimized && !w->maximized) {
        w->normalRect = fresh;
    }
    if (ShownChain(*w)) {
        InvalidateScreenBox(oldScreen);
        MarkAllInvalid(*w);
        InvalidateScreenBox(WindowScreenBox(*w));
    }
    bool sized = fresh.W() != oldRect.W() || fresh.H() != oldRect.H();
    if (sized) {
        SendSizeAndMove(*w, SIZE_RESTORED);
    } else {
        Box cs = ClientScreenBox(*w);
        int cx = cs.l, cy = cs.t;
        if (IsChild(*w)) {
            if (Window* p = FindWindow(w->parent)) {
                cx -= ClientScreenBox(*p).l;
                cy -= ClientScreenBox(*p).t;
            }
        }
        SendMsg(window, WM_MOVE, 0,
                MAKELPARAM(static_cast<WORD>(static_cast<int16_t>(cx)),
                           static_cast<WORD>(static_cast<int16_t>(cy))));
    }
    return TRUE;
}

void GetClientRect(HWND window, RECT* rect) {
    if (!rect) {
        return;
    }
    Window* w = FindWindow(window);
    if (!w) {
        *rect = RECT{};
        return;
    }
    Box c = ClientBoxInWindow(*w);
    *rect = ToRect({0, 0, c.W(), c.H()});
}

void GetWindowRect(HWND window, RECT* rect) {
    if (!rect) {
        return;
    }
    Window* w = FindWindow(window);
    *rect = w ? ToRect(WindowScreenBox(*w)) : RECT{};
}

void ScreenToClient(HWND window, POINT* point) {
    Window* w = FindWindow(window);
    if (!w || !point) {
        return;
    }
    Box c = ClientScreenBox(*w);
    point->x = static_cast<int16_t>(point->x - c.l);
    point->y = static_cast<int16_t>(point->y - c.t);
}

void InvalidateRect(HWND window, const RECT* rect, BOOL erase) {
    if (window == 0) {
        InvalidateScreenBox({0, 0, ScreenWidth(), ScreenHeight()});
        return;
    }
    Window* w = FindWindow(window);
    if (!w) {
        return;
    }
    Box c = ClientBoxInWindow(*w);
    Box whole{0, 0, c.W(), c.H()};
    Box b = rect ? Intersect(ToBox(*rect), whole) : whole;
    if (b.Empty()) {
        return;
    }
    w->invalid = w->hasInvalid ? Union(w->invalid, b) : b;
    w->hasInvalid = true;
    if (erase) {
        w->erase = true;
    }
}

void UpdateWindow(HWND window) {
    UpdateNonClient();
    Window* w = FindWindow(window);
    if (w && w->hasInvalid && ShownChain(*w) && !w->minimized) {
        SendMsg(window, WM_PAINT, 0, 0);
    }
}

HDC BeginPaint(HWND window, PAINTSTRUCT* paint) {
    Window* w = FindWindow(window);
    if (!w || !paint) {
        return 0;
    }
    UpdateNonClient();
    Box c = ClientBoxInWindow(*w);
    Box box = w->hasInvalid ? w->invalid : Box{};
    bool erase = w->erase;
    w->hasInvalid = false;
    w->erase = false;
    Box cs = ClientScreenBox(*w);
    Region clip = IntersectRegion(ClientVisibleRegion(*w), box.Offset(cs.l, cs.t));
    HDC dc = MakeWindowDC(window, clip, cs);
    *paint = PAINTSTRUCT{};
    paint->hdc = dc;
    paint->rcPaint = ToRect(Intersect(box, {0, 0, c.W(), c.H()}));
    paint->fErase = TRUE;
    if (erase && SendMsg(window, WM_ERASEBKGND, dc, 0)) {
        paint->fErase = FALSE;
    }
    return dc;
}

void EndPaint(HWND /*window*/, const PAINTSTRUCT* paint) {
    if (paint) {
        FreeDC(paint->hdc);
    }
}

BOOL IsWindow(HWND window) { return FindWindow(window) ? TRUE : FALSE; }

BOOL IsWindowEnabled(HWND window) {
    Window* w = FindWindow(window);
    return w && !(w->style & WS_DISABLED) ? TRUE : FALSE;
}

BOOL IsIconic(HWND window) {
    Window* w = FindWindow(window);
    return w && w->minimized ? TRUE : FALSE;
}

BOOL IsZoomed(HWND window) {
    Window* w = FindWindow(window);
    return w && w->maximized ? TRUE : FALSE;
}

BOOL EnableWindow(HWND window, BOOL enable) {
    Window* w = FindWindow(window);
    if (!w) {
        return FALSE;
    }
    BOOL wasDisabled = (w->style & WS_DISABLED) ? TRUE : FALSE;
    if (enable) {
        w->style &= ~WS_DISABLED;
    } else {
        w->style |= WS_DISABLED;
    }
    if (static_cast<bool>(wasDisabled) == static_cast<bool>(enable)) {
        MarkAllInvalid(*w);
        SendMsg(window, WM_ENABLE, enable ? 1 : 0, 0);
    }
    if (!enable && IsDescendant(window, Table().focus)) {
        Table().focus = 0;
    }
    return wasDisabled;
}

HWND GetParent(HWND window) {
    Window* w = FindWindow(window);
    return w ? w->parent : 0;
}

HWND SetFocus(HWND window) {
    WindowTable& t = Table();
    HWND old = t.focus;
    if (window && !FindWindow(window)) {
        return 0;
    }
    if (old == window) {
        return old;
    }
    t.focus = window;
    if (old && FindWindow(old)) {
        SendMsg(old, WM_KILLFOCUS, window, 0);
    }
    if (window) {
        HWND top = TopLevelOf(window);
        if (Window* tw = FindWindow(top)) {
            tw->lastFocus = window;
        }
        SendMsg(window, WM_SETFOCUS, old, 0);
    }
    return old;
}

HWND GetFocus() { return Table().focus; }

HWND SetCapture(HWND window) {
    HWND old = Table().capture;
    Table().capture = FindWindow(window) ? window : 0;
    return old;
}

void ReleaseCapture() { Table().capture = 0; }
HWND GetCapture() { return Table().capture; }

void SetWindowText(HWND window, LPCSTR text) {
    Window* w = FindWindow(window);
    if (!w) {
        return;
    }
    w->text = text ? text : "";
    w->editText = w->text;
    w->caret = w->editText.size();
    w->frameDirty = true;
    InvalidateRect(window, nullptr, TRUE);
}

int GetWindowText(HWND window, LPSTR buffer, int size) {
    Window* w = FindWindow(window);
    if (!w || !buffer || size <= 0) {
        return 0;
    }
    const std::string& s = w->className == "EDIT" ? w->editText : w->text;
    size_t n = std::min(s.size(), static_cast<size_t>(size - 1));
    std::memcpy(buffer, s.data(), n);
    buffer[n] = 0;
    return static_cast<int>(n);
}

int GetSystemMetrics(int index) {
    switch (index) {
        case SM_CXSCREEN:
            return ScreenWidth();
        case SM_CYSCREEN:
            return ScreenHeight();
        case SM_CXVSCROLL:
        case SM_CYHSCROLL:
        case SM_CYVSCROLL:
        case SM_CXHSCROLL:
        case SM_CYVTHUMB:
        case SM_CXHTHUMB:
            return kScrollBarSize;
        case SM_CYCAPTION:
            return kCaptionHeight;
        case SM_CXBORDER:
        case SM_CYBORDER:
            return 1;
        case SM_CXDLGFRAME:
        case SM_CYDLGFRAME:
            return kDialogFrame;
        case SM_CXFRAME:
        case SM_CYFRAME:
            return kThickFrame;
        case SM_CXICON:
        case SM_CYICON:
        case SM_CXCURSOR:
        case SM_CYCURSOR:
            return 32;
        case SM_CYMENU:
            return kMenuBarHeight - 1;
        case SM_CXFULLSCREEN:
            return ScreenWidth();
        case SM_CYFULLSCREEN:
            return ScreenHeight() - kCaptionHeight;
        case SM_CXMIN:
            return 100;
        case SM_CYMIN:
            return kCaptionHeight + 2 * kThickFrame;
        case SM_CXSIZE:
        case SM_CYSIZE:
            return kCaptionHeight - 1;
        default:
            return 0;
    }
}

}  // namespace win
