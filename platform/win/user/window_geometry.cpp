// Window geometry: frame, caption and menu-bar sizes as Windows 3.1 had them on VGA, where a
// window and its client area lie on the screen, what of them shows past the windows in front,
// which window and which part of it a screen point hits, and the system metrics.
#include <algorithm>

#include "platform/win/gdi/geometry.h"
#include "platform/win/user/desktop.h"
#include "platform/win/user/window.h"
#include "platform/win/user/window_table.h"
#include "platform/win/windows.h"

namespace win {
namespace detail {

// Frame metrics in pixels, as Windows 3.1 had them on VGA.
constexpr int kCaptionHeight = 20;  // with the line beneath
constexpr int kMenuBarHeight = 19;  // with the line beneath
constexpr int kThickFrame = 4;
constexpr int kDialogFrame = 4;

namespace {

// WS_CAPTION is two bits, WS_BORDER and WS_DLGFRAME, so both must be set; a plain nonzero test
// would give a caption to a window that has just a border.
bool HasCaption(const Window& wnd) { return (wnd.style & WS_CAPTION) == WS_CAPTION; }

// The children list runs back to front, so the reverse walk meets the frontmost child first, and
// the recursion then looks among that child's own children. Gives 0 when no visible child is at
// the point.
HWND ChildAt(const Window& wnd, int x, int y) {
    for (auto it = wnd.children.rbegin(); it != wnd.children.rend(); ++it) {
        Window* child = FindWindow(*it);
        if (!child || !(child->style & WS_VISIBLE)) {
            continue;
        }
        // A child may reach past its parent, but what lies outside the parent's client area is not
        // shown and so must not be hit.
        if (WindowScreenBox(*child).Contains(x, y) && ClientScreenBox(wnd).Contains(x, y)) {
            HWND deeper = ChildAt(*child, x, y);
            return deeper ? deeper : *it;
        }
    }
    return 0;
}

}  // namespace

int CaptionHeight(const Window& wnd) { return HasCaption(wnd) ? kCaptionHeight : 0; }

// The first match wins, so a thick frame beats a dialog frame, which beats the one-pixel border.
int FrameWidth(const Window& wnd) {
    if (wnd.style & WS_THICKFRAME) {
        return kThickFrame;
    }
    // DS_MODALFRAME lies in the low half of the style, whose bits mean other things for other
    // classes, so it counts just for dialogs.
    if (wnd.isDialog && (wnd.style & DS_MODALFRAME)) {
        return kDialogFrame;
    }
    // This picks WS_DLGFRAME without WS_BORDER. With both bits the window has a caption and goes
    // on to the one-pixel border below.
    if ((wnd.style & WS_CAPTION) == WS_DLGFRAME) {
        return kDialogFrame;
    }
    if (wnd.style & (WS_BORDER | WS_DLGFRAME)) {
        return 1;
    }
    return 0;
}

int MenuBarHeight(const Window& wnd) { return !IsChild(wnd) && wnd.menu ? kMenuBarHeight : 0; }

// A child's rect is relative to its parent's client area, so this and ClientScreenBox call each
// other up to the top-level window. A child at x 10 whose parent's client starts at screen x 104
// lies at 114.
Box WindowScreenBox(const Window& wnd) {
    if (!IsChild(wnd)) {
        return wnd.rect;
    }
    Window* parent = FindWindow(wnd.parent);
    if (!parent) {
        return wnd.rect;
    }
    Box pc = ClientScreenBox(*parent);
    return wnd.rect.Offset(pc.l, pc.t);
}

// The result is relative to the window's own corner. With a thick frame, a caption and a menu the
// client starts 4 + 20 + 19 = 43 pixels down. A minimised window has an empty client.
Box ClientBoxInWindow(const Window& wnd) {
    if (wnd.minimized) {
        return {0, 0, 0, 0};
    }
    int frame = FrameWidth(wnd);
    Box box{frame, frame + CaptionHeight(wnd) + MenuBarHeight(wnd), wnd.rect.W() - frame,
            wnd.rect.H() - frame};
    if ((wnd.style & WS_VSCROLL) && wnd.vbar.Shown()) {
        // Next to a frame the client gives up one pixel less, so a bar of full size shares its
        // outer line with the frame.
        box.r -= kScrollBarSize - (frame > 0 ? 1 : 0);
    }
    if ((wnd.style & WS_HSCROLL) && wnd.hbar.Shown()) {
        box.b -= kScrollBarSize - (frame > 0 ? 1 : 0);
    }
    // A window too small for its frame and bars would get a negative size: 6 wide with a frame of
    // 4 would run from 4 to 2. It gets an empty client instead.
    if (box.r < box.l) {
        box.r = box.l;
    }
    if (box.b < box.t) {
        box.b = box.t;
    }
    return box;
}

Box ClientScreenBox(const Window& wnd) {
    Box wb = WindowScreenBox(wnd);
    return ClientBoxInWindow(wnd).Offset(wb.l, wb.t);
}

// The line beneath is left out, so the box is 18 high. Without a menu its bottom would lie above
// its top, so MenuBarHeight has to be checked first, as HitTest does.
Box MenuBarScreenBox(const Window& wnd) {
    Box wb = WindowScreenBox(wnd);
    int frame = FrameWidth(wnd);
    int top = wb.t + frame + CaptionHeight(wnd);
    return {wb.l + frame, top, wb.r - frame, top + MenuBarHeight(wnd) - 1};
}

// Climbs from the window to its top-level window. At each level it cuts away the siblings in
// front, then clips to the parent's client area.
Region WindowVisibleRegion(const Window& wnd) {
    if (!ShownChain(wnd)) {
        return {};
    }
    Region region{Intersect(WindowScreenBox(wnd), Box{0, 0, ScreenWidth(), ScreenHeight()})};
    const Window* cur = &wnd;
    while (cur) {
        std::vector<HWND>& sib = SiblingsOf(*cur);
        auto pos = std::find(sib.begin(), sib.end(), cur->hwnd);
        if (pos != sib.end()) {
            // Siblings later in the list lie in front of this one.
            for (auto it = pos + 1; it != sib.end(); ++it) {
                Window* above = FindWindow(*it);
                if (above && (above->style & WS_VISIBLE) && !IsTransparent(*above)) {
                    region = SubtractFromRegion(region, WindowScreenBox(*above));
                }
            }
        }
        if (!IsChild(*cur)) {
            break;
        }
        Window* parent = FindWindow(cur->parent);
        if (!parent) {
            break;
        }
        region = IntersectRegion(region, ClientScreenBox(*parent));
        cur = parent;
    }
    return region;
}

// Visible children are cut out whatever WS_CLIPCHILDREN says, unless they are transparent.
Region ClientVisibleRegion(const Window& wnd) {
    Region region = IntersectRegion(WindowVisibleRegion(wnd), ClientScreenBox(wnd));
    for (HWND ch : wnd.children) {
        Window* child = FindWindow(ch);
        if (child && (child->style & WS_VISIBLE) && !IsTransparent(*child)) {
            region = SubtractFromRegion(region, WindowScreenBox(*child));
        }
    }
    return region;
}

HWND WindowAtScreen(int x, int y) {
    auto& top = Table().topLevel;
    for (auto it = top.rbegin(); it != top.rend(); ++it) {
        Window* wnd = FindWindow(*it);
        if (!wnd || !(wnd->style & WS_VISIBLE) || !WindowScreenBox(*wnd).Contains(x, y)) {
            continue;
        }
        // A point on the top-level window's own frame is outside its client area, so ChildAt finds
        // nothing and the window itself is the answer.
        HWND child = ChildAt(*wnd, x, y);
        return child ? child : *it;
    }
    return 0;
}

Hit HitTest(const Window& wnd, int x, int y) {
    Box wb = WindowScreenBox(wnd);
    if (!wb.Contains(x, y)) {
        return Hit::Nowhere;
    }
    if (wnd.minimized) {
        return Hit::Caption;
    }
    Box cb = ClientScreenBox(wnd);
    if (cb.Contains(x, y)) {
        return Hit::Client;
    }
    // The corner where both bars would meet is in neither bar's strip and comes out as Frame.
    if ((wnd.style & WS_VSCROLL) && wnd.vbar.Shown() && x >= cb.r && y >= cb.t && y < cb.b) {
        return Hit::VScroll;
    }
    if ((wnd.style & WS_HSCROLL) && wnd.hbar.Shown() && y >= cb.b && x >= cb.l && x < cb.r) {
        return Hit::HScroll;
    }
    int frame = FrameWidth(wnd);
    if (HasCaption(wnd)) {
        Box cap{wb.l + frame, wb.t + frame, wb.r - frame, wb.t + frame + kCaptionHeight - 1};
        if (cap.Contains(x, y)) {
            // The caption's buttons are squares of 19 pixels. In a window from x 0 to 200 with a
            // frame of 4, the system menu is hit below 23, the maximise box from 177 and the
            // minimise box from 158 to 176.
            int box = kCaptionHeight - 1;
            if ((wnd.style & WS_SYSMENU) && x < cap.l + box) {
                return Hit::SysMenu;
            }
            int right = cap.r;
            if (wnd.style & WS_MAXIMIZEBOX) {
                if (x >= right - box) {
                    return Hit::MaxBox;
                }
                // The minimise box moves left only if there is a maximise box; otherwise it sits
                // at the right end itself.
                right -= box;
            }
            if ((wnd.style & WS_MINIMIZEBOX) && x >= right - box) {
                return Hit::MinBox;
            }
            return Hit::Caption;
        }
    }
    if (MenuBarHeight(wnd) && MenuBarScreenBox(wnd).Contains(x, y)) {
        return Hit::Menu;
    }
    return Hit::Frame;
}

}  // namespace detail

using namespace detail;

void GetClientRect(HWND window, RECT* rect) {
    if (!rect) {
        return;
    }
    Window* wnd = FindWindow(window);
    if (!wnd) {
        *rect = RECT{};
        return;
    }
    Box client = ClientBoxInWindow(*wnd);
    *rect = ToRect({0, 0, client.W(), client.H()});
}

void GetWindowRect(HWND window, RECT* rect) {
    if (!rect) {
        return;
    }
    Window* wnd = FindWindow(window);
    *rect = wnd ? ToRect(WindowScreenBox(*wnd)) : RECT{};
}

// Points left of or above the client come out negative, which the signed 16-bit cast keeps.
void ScreenToClient(HWND window, POINT* point) {
    Window* wnd = FindWindow(window);
    if (!wnd || !point) {
        return;
    }
    Box client = ClientScreenBox(*wnd);
    point->x = static_cast<int16_t>(point->x - client.l);
    point->y = static_cast<int16_t>(point->y - client.t);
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
            // Room for the caption and both frames, 20 + 2 * 4 = 28, with no client at all.
            return kCaptionHeight + 2 * kThickFrame;
        case SM_CXSIZE:
        case SM_CYSIZE:
            // The same 19 pixels that HitTest gives each caption button; the two must stay equal.
            return kCaptionHeight - 1;
        default:
            return 0;
    }
}

}  // namespace win
