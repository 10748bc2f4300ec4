// Window frames as Windows 3.1 drew them (sizing borders, blue caption bars, the system-menu
// and size boxes, the menu bar, the scroll bars' places, a minimised window's icon), and the
// default window procedure.
#include <algorithm>
#include <initializer_list>

#include "platform/win/gdi/canvas.h"
#include "platform/win/gdi/font.h"
#include "platform/win/gdi/geometry.h"
#include "platform/win/user/cursors.h"
#include "platform/win/user/desktop.h"
#include "platform/win/user/menus.h"
#include "platform/win/user/window.h"
#include "platform/win/windows.h"

namespace win {
namespace detail {

namespace {

// Paints what surrounds a client area and supplies the default answers to window messages.
// DrawFrame works from the outside in: border, caption, menu bar, then the scroll bars, in
// coordinates that start at the window's own corner; a minimised window gets only its icon and
// label. DefWindowProc passes keys on to the top-level window, which has the menus, and turns
// Alt+F4 and a lone Alt into WM_SYSCOMMAND, which comes back to SystemCommand unless the window's
// procedure takes it first.
constexpr int kStackedArrowOffset = 3;  // the two arrows of a restore box, from its middle

void DrawSysMenuBox(Canvas& c, Box b) {
    FillBox(c, b, colors::kLightGray);
    int cy = b.t + b.H() / 2;
    // The bar is three pixels high and outlined in black, so only its middle row stays white. The
    // shadow below is shifted one pixel to the right.
    FillBox(c, {b.l + 3, cy - 1, b.r - 3, cy + 2}, colors::kWhite);
    FrameBox(c, {b.l + 3, cy - 1, b.r - 3, cy + 2}, colors::kBlack);
    HLine(c, b.l + 4, b.r - 2, cy + 2, colors::kDarkGray);
}

void DrawCaption(Canvas& c, Window& w, Box cap, bool active) {
    Pixel bg = active ? colors::kNavy : colors::kWhite;
    Pixel fg = active ? colors::kWhite : colors::kBlack;
    FillBox(c, cap, bg);
    HLine(c, cap.l, cap.r, cap.b, colors::kBlack);
    int box = cap.H();
    Box textArea = cap;
    if (w.style & WS_SYSMENU) {
        DrawSysMenuBox(c, {cap.l, cap.t, cap.l + box, cap.b});
        VLine(c, cap.l + box, cap.t, cap.b, colors::kBlack);
        textArea.l += box + 1;
    }
    int right = cap.r;
    // A size box shows one arrow, or two stacked (the restore box of a maximised window).
    auto sizeBox = [&](std::initializer_list<Arrow> arrows) {
        // Boxes are laid from the right edge inwards, each followed by a one-pixel line. In a
        // caption 18 high that ends at 200, the first box covers 182..200 with its line at 181,
        // and the next covers 163..181. Whatever remains on the left is for the title.
        Box b{right - box, cap.t, right, cap.b};
        RaisedBox(c, b);
        VLine(c, b.l - 1, cap.t, cap.b, colors::kBlack);
        int cx = b.l + b.W() / 2, cy = b.t + b.H() / 2;
        if (arrows.size() == 1) {
            DrawArrow(c, cx, cy, *arrows.begin(), colors::kBlack);
        } else {
            DrawArrow(c, cx, cy - kStackedArrowOffset, arrows.begin()[0], colors::kBlack);
            DrawArrow(c, cx, cy + kStackedArrowOffset, arrows.begin()[1], colors::kBlack);
        }
        right -= box + 1;
    };
    if (w.style & WS_MAXIMIZEBOX) {
        if (w.maximized) {
            sizeBox({Arrow::Up, Arrow::Down});
        } else {
            sizeBox({Arrow::Up});
        }
    }
    if (w.style & WS_MINIMIZEBOX) {
        sizeBox({Arrow::Down});
    }
    textArea.r = right;
    int tw = TextWidth(w.text, true);
    // Centred between the boxes, but never less than 2 pixels from the left, so a title too long
    // for its space loses its end and not its beginning.
    int tx = textArea.l + std::max(2, (textArea.W() - tw) / 2);
    Canvas clipped = c;
    // The clip is in the canvas's target coordinates, so the text area is moved by the origin
    // first. Working on a copy leaves the caller's clip as it was.
    clipped.clip = IntersectRegion(c.clip, textArea.Offset(c.ox, c.oy));
    DrawString(clipped, tx, cap.t + (cap.H() - kFontHeight) / 2, w.text, fg, true);
}

void DrawThickFrame(Canvas& c, Box b, int width, bool dialog, bool active) {
    Pixel ring = dialog ? (active ? colors::kNavy : colors::kWhite) : colors::kLightGray;
    FillBox(c, b, ring);  // the client and caption paint over the middle
    FrameBox(c, b, colors::kBlack);
    // The innermost pixel of the border, where it meets the caption or client area.
    FrameBox(c, b.Inset(width - 1), colors::kBlack);
    if (!dialog) {
        // The corner notches of the sizing border.
        constexpr int kNotch = 22;
        // The extra 1 makes the notches symmetrical: on a frame 100 wide they fall at 22 and 77,
        // with 22 pixels outside each.
        for (int x : {b.l + kNotch, b.r - kNotch - 1}) {
            VLine(c, x, b.t, b.t + width, colors::kBlack);
            VLine(c, x, b.b - width, b.b, colors::kBlack);
        }
        for (int y : {b.t + kNotch, b.b - kNotch - 1}) {
            HLine(c, b.l, b.l + width, y, colors::kBlack);
            HLine(c, b.r - width, b.r, y, colors::kBlack);
        }
    }
}

void DrawMinimized(Canvas& c, Window& w) {
    Box b{0, 0, w.rect.W(), w.rect.H()};
    FillBox(c, b, colors::kDesktop);
    HICON icon = w.cls ? w.cls->wc.hIcon : 0;
    if (!icon) {
        icon = LoadIcon(0, IDI_APPLICATION);
    }
    if (const IconImage* img = FindIcon(icon)) {
        DrawIconImage(c, (b.W() - 32) / 2, 2, *img);
    }
    std::string t = w.text;
    int tw = TextWidth(t);
    // The label hugs the title with 2 pixels to spare on both sides but stays within the window.
    // At a width of 80, a title of 40 gives 18..62 and one of 120 gives 0..80. It starts at 36,
    // below the icon that fills rows 2 to 33.
    Box label{std::max(0, (b.W() - tw) / 2 - 2), 36, std::min(b.W(), (b.W() + tw) / 2 + 2),
              36 + kFontHeight + 2};
    bool active = ActiveWindow() == w.hwnd && HostHasFocus();
    FillBox(c, label, active ? colors::kNavy : colors::kWhite);
    DrawString(c, label.l + 2, label.t + 1, t, active ? colors::kWhite : colors::kBlack);
}

}  // namespace

void DrawArrow(Canvas& c, int cx, int cy, Arrow dir, Pixel p) {
    // Four lines of 1, 3, 5 and 7 pixels, starting at the tip two pixels from the centre. An up
    // arrow at (10, 10) has its tip in row 8 and its base in row 11, from 7 to 13.
    for (int i = 0; i < 4; ++i) {
        switch (dir) {
            case Arrow::Up:
                HLine(c, cx - i, cx + i + 1, cy - 2 + i, p);
                break;
            case Arrow::Down:
                HLine(c, cx - i, cx + i + 1, cy + 2 - i, p);
                break;
            case Arrow::Left:
                VLine(c, cx - 2 + i, cy - i, cy + i + 1, p);
                break;
            case Arrow::Right:
                VLine(c, cx + 2 - i, cy - i, cy + i + 1, p);
                break;
        }
    }
}

void RaisedBox(Canvas& c, Box b) {
    FillBox(c, b, colors::kLightGray);
    Bevel(c, b, colors::kWhite, colors::kDarkGray, 2);
}

void DrawFrame(Canvas& c, Window& w) {
    if (w.minimized) {
        DrawMinimized(c, w);
        return;
    }
    Box b{0, 0, w.rect.W(), w.rect.H()};
    int f = FrameWidth(w);
    HWND top = TopLevelOf(w.hwnd);
    bool active = !IsChild(w) && HostHasFocus() &&
                  (ActiveWindow() == w.hwnd || (top == w.hwnd && ActiveWindow() == w.hwnd));
    if (f > 1) {
        DrawThickFrame(c, b, f, !(w.style & WS_THICKFRAME), active);
    } else if (f == 1) {
        FrameBox(c, b, colors::kBlack);
    }
    // The top of this box moves down past the caption, so the menu bar lands below it, or directly
    // under the border when there is no caption.
    Box inner = b.Inset(f);
    // WS_CAPTION is two bits, one of them WS_BORDER, so a test for any bit would give every
    // bordered window a caption.
    if ((w.style & WS_CAPTION) == WS_CAPTION) {
        // One row less than the caption's height, leaving the last for the black line below it;
        // the menu bar does the same.
        Box cap{inner.l, inner.t, inner.r, inner.t + CaptionHeight(w) - 1};
        DrawCaption(c, w, cap, active);
        inner.t += CaptionHeight(w);
    }
    if (MenuBarHeight(w)) {
        Box bar{inner.l, inner.t, inner.r, inner.t + MenuBarHeight(w) - 1};
        DrawMenuBar(c, w.hwnd, bar);
        HLine(c, inner.l, inner.r, bar.b, colors::kBlack);
    }
    // Scroll bar and client boxes come in screen coordinates; taking off the window's corner
    // brings them into the canvas's.
    Box wb = WindowScreenBox(w);
    bool enabled = !(w.style & WS_DISABLED);
    bool hs = (w.style & WS_HSCROLL) && w.hbar.Shown();
    bool vs = (w.style & WS_VSCROLL) && w.vbar.Shown();
    if (vs) {
        DrawScrollBar(c, ScrollBarBox(w, false).Offset(-wb.l, -wb.t), false, w.vbar, enabled);
    }
    if (hs) {
        DrawScrollBar(c, ScrollBarBox(w, true).Offset(-wb.l, -wb.t), true, w.hbar, enabled);
    }
    // With both bars shown, neither covers the square where they would meet, so it is filled here.
    if (hs && vs) {
        Box cb = ClientScreenBox(w).Offset(-wb.l, -wb.t);
        FillBox(c, {cb.r + 1, cb.b + 1, cb.r + kScrollBarSize - 1, cb.b + kScrollBarSize - 1},
                colors::kLightGray);
    }
}

}  // namespace detail

using namespace detail;

namespace {

// The low four bits of a WM_SYSCOMMAND are the system's own.
constexpr WPARAM kSysCommandMask = 0xFFF0;

// The system menu's commands (and SC_KEYMENU, the menu bar from a mnemonic).
void SystemCommand(HWND window, WPARAM command, LPARAM param) {
    // The mask lets a command with low bits set, such as SC_MOVE + 2, still match its case.
    switch (command & kSysCommandMask) {
        case SC_CLOSE:
            SendMsg(window, WM_CLOSE, 0, 0);
            break;
        case SC_MINIMIZE:
            ShowWindow(window, SW_MINIMIZE);
            break;
        case SC_MAXIMIZE:
            ShowWindow(window, SW_SHOWMAXIMIZED);
            break;
        case SC_RESTORE:
            ShowWindow(window, SW_RESTORE);
            break;
        case SC_MOVE:
            TrackKeyboardMoveOrSize(window, false);
            break;
        case SC_SIZE:
            TrackKeyboardMoveOrSize(window, true);
            break;
        case SC_KEYMENU:
            // No letter: Alt by itself (or F10), the bar's first item highlighted.
            if (param == 0) {
                TrackMenuBar(window);
            } else {
                TrackMenuBarKey(window, static_cast<char>(param));
            }
            break;
        default:
            break;
    }
}

}  // namespace

LRESULT DefWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    Window* w = FindWindow(window);
    if (!w) {
        return 0;
    }
    switch (message) {
        case WM_CLOSE:
            DestroyWindow(window);
            return 0;
        case WM_PAINT: {
            PAINTSTRUCT ps;
            // Nothing is drawn, but the pair marks the area as painted; without it the window
            // would be asked to paint again without end.
            BeginPaint(window, &ps);
            EndPaint(window, &ps);
            return 0;
        }
        case WM_ERASEBKGND: {
            HBRUSH b = w->cls ? w->cls->wc.hbrBackground : 0;
            if (!b) {
                // Zero says the background was not erased, which is right for a class without a
                // brush.
                return 0;
            }
            RECT r;
            GetClientRect(window, &r);
            FillRect(static_cast<HDC>(wParam), &r, b);
            return 1;
        }
        case WM_SYSCHAR: {
            // A child with the focus receives the key, but the menus belong to its top-level
            // window.
            HWND top = TopLevelOf(window);
            Window* tw = FindWindow(top);
            char ch = static_cast<char>(wParam);
            if (ch == ' ') {
                TrackSystemMenu(top, true);
            } else if (tw && tw->menu) {
                TrackMenuBarKey(top, ch);
            }
            return 0;
        }
        case WM_SYSKEYDOWN: {
            HWND top = TopLevelOf(window);
            Window* tw = FindWindow(top);
            if (wParam == VK_F4) {
                // Sent as a command and not as WM_CLOSE, so the window's procedure sees SC_CLOSE
                // first and can refuse it.
                SendMsg(top, WM_SYSCOMMAND, SC_CLOSE, 0);
            } else if (wParam == VK_F10 && tw && tw->menu) {
                TrackMenuBar(top);
            }
            return 0;
        }
        case WM_SYSKEYUP: {
            HWND top = TopLevelOf(window);
            Window* tw = FindWindow(top);
            if (wParam == VK_MENU && AltReleasedAlone() && tw && tw->menu) {
                // The zero parameter means no letter, so SystemCommand opens the bar at its first
                // item.
                SendMsg(top, WM_SYSCOMMAND, SC_KEYMENU, 0);
            }
            return 0;
        }
        case WM_SYSCOMMAND:
            SystemCommand(window, wParam, lParam);
            return 0;
        case WM_SETCURSOR: {
            HCURSOR c = w->cls ? w->cls->wc.hCursor : 0;
            // A class without a cursor, as the layer's own are, leaves the current one in place.
            if (c) {
                SetCursor(c);
            }
            return 1;
        }
        default:
            return 0;
    }
}

}  // namespace win
