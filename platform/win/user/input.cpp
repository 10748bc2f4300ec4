// Input translation: key presses and mouse events from the real computer (or the key script)
// become the messages a Windows 3.x program expects (WM_KEYDOWN and WM_CHAR, the system keys
// with Alt, button and move messages in client coordinates), or go to the modal tracker that
// is running (a menu, a drag). A click outside a client area works the frame it lands on.
#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "platform/win/user/desktop.h"
#include "platform/win/user/desktop_state.h"
#include "platform/win/user/menus.h"
#include "platform/win/user/window.h"
#include "platform/win/windows.h"

namespace win {
namespace detail {

namespace {

// Turns each host input event into posted window messages, or hands it to the modal hook that is
// running. TranslateInput is the way in: it first updates the shared Desktop state (pointer
// position, modifiers, the Alt tracking), then deals with quitting, host focus and dropped files
// itself. What remains goes to an unfinished hook, else to the key, button, move or wheel handler.
// Keys go to the focus window, or the active one when there is no focus; buttons and moves go to
// the capture window before the one under the pointer.
UINT VirtualKeyOf(const host::InputEvent& ev) {
    using host::Key;
    switch (ev.key) {
        case Key::Char: {
            unsigned char c = static_cast<unsigned char>(ev.ch);
            if (std::isalnum(c)) {
                return static_cast<UINT>(std::toupper(c));
            }
            return 0xBA;  // an OEM key; programs look at its WM_CHAR
        }
        case Key::Enter:
            return VK_RETURN;
        case Key::Esc:
            return VK_ESCAPE;
        case Key::Tab:
            return VK_TAB;
        case Key::Space:
            return VK_SPACE;
        case Key::Backspace:
            return VK_BACK;
        case Key::Up:
            return VK_UP;
        case Key::Down:
            return VK_DOWN;
        case Key::Left:
            return VK_LEFT;
        case Key::Right:
            return VK_RIGHT;
        case Key::Home:
            return VK_HOME;
        case Key::End:
            return VK_END;
        case Key::PgUp:
            return VK_PRIOR;
        case Key::PgDn:
            return VK_NEXT;
        case Key::Insert:
            return VK_INSERT;
        case Key::Delete:
            return VK_DELETE;
        case Key::Alt:
            return VK_MENU;
        default:
            // The function keys are mapped by their distance from F1, so F10 becomes VK_F1 + 9;
            // this needs F1 to F12 to be consecutive in host::Key.
            if (ev.key >= Key::F1 && ev.key <= Key::F12) {
                return static_cast<UINT>(VK_F1 +
                                         (static_cast<int>(ev.key) - static_cast<int>(Key::F1)));
            }
            return 0;
    }
}

// Space takes its character from the key itself. For other keys a zero ch means there is no
// character, and TranslateKey then posts the key message alone.
char CharOf(const host::InputEvent& ev) {
    if (ev.key == host::Key::Space) {
        return ' ';
    }
    return ev.ch;
}

constexpr LPARAM kAltContext = 0x20000000;
// Bits 30 and 31, which Windows sets in a key-up message: the key was down before, and it is now
// being released.
constexpr LPARAM kKeyUpBits = static_cast<LPARAM>(0xC0000000u);

void TranslateKey(const host::InputEvent& ev) {
    HWND target = GetFocus();
    if (!target) {
        target = ActiveWindow();
    }
    if (!target) {
        return;
    }
    UINT vk = VirtualKeyOf(ev);
    bool alt = (ev.mods & host::ModAlt) != 0;
    bool ctrl = (ev.mods & host::ModCtrl) != 0;
    // The low word is the repeat count, 1 for each event. With Alt held lp is 0x20000001, and a
    // release adds the key-up bits to make 0xE0000001.
    LPARAM lp = 1 | (alt ? kAltContext : 0);
    // F10 is a system key with or without Alt: it works the menu bar.
    const bool sys = alt || vk == VK_F10 || vk == VK_MENU;
    if (ev.type == host::InputEvent::Type::KeyUp) {
        PostMsg(target, sys ? WM_SYSKEYUP : WM_KEYUP, static_cast<WPARAM>(vk), lp | kKeyUpBits);
        return;
    }
    PostMsg(target, sys ? WM_SYSKEYDOWN : WM_KEYDOWN, static_cast<WPARAM>(vk), lp);
    char ch = CharOf(ev);
    if (!ch) {
        return;
    }
    if (alt) {
        PostMsg(target, WM_SYSCHAR, static_cast<WPARAM>(static_cast<unsigned char>(ch)), lp);
        return;
    }
    // Ctrl with a letter gives the control character: 'c' becomes 'C', 0x43, and masking with 0x1F
    // leaves 3.
    if (ctrl && std::isalpha(static_cast<unsigned char>(ch))) {
        ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)) & 0x1F);
    }
    PostMsg(target, WM_CHAR, static_cast<WPARAM>(static_cast<unsigned char>(ch)), lp);
}

// Each coordinate is narrowed to 16 bits with its sign kept in the bit pattern: -5 is packed as
// 0xFFFB, which a program reading the word as signed gets back as -5.
LPARAM PointParam(int x, int y) {
    return MAKELPARAM(static_cast<WORD>(static_cast<int16_t>(x)),
                      static_cast<WORD>(static_cast<int16_t>(y)));
}

void MouseButtonDown(const host::InputEvent& ev) {
    Desktop& d = TheDesktop();
    if (ev.button == 1) {
        d.lbutton = true;
    }
    // With the capture set there is no hit test, activation or enabled check. The point is made
    // relative to the capturing window, so it may be negative or lie beyond its client area.
    if (HWND cap = GetCapture()) {
        POINT p{static_cast<int16_t>(ev.x), static_cast<int16_t>(ev.y)};
        ScreenToClient(cap, &p);
        PostMsg(cap, ev.button == 1 ? WM_LBUTTONDOWN : WM_RBUTTONDOWN, MK_LBUTTON,
                PointParam(p.x, p.y));
        return;
    }
    HWND hit = WindowAtScreen(ev.x, ev.y);
    if (!hit) {
        return;
    }
    HWND top = TopLevelOf(hit);
    // Tested before activation, so a click on a disabled window, or on one inside a disabled
    // parent, only beeps and does not raise it.
    if (!WindowEnabledChain(hit)) {
        MessageBeep(0);
        return;
    }
    if (top != ActiveWindow()) {
        ActivateWindow(top);
    }
    // Looked up only now because ActivateWindow sends messages, and their handlers may have
    // destroyed the window that was hit.
    Window* w = FindWindow(hit);
    if (!w || ev.button != 1) {
        return;
    }
    switch (HitTest(*w, ev.x, ev.y)) {
        case Hit::Client: {
            POINT p{static_cast<int16_t>(ev.x), static_cast<int16_t>(ev.y)};
            ScreenToClient(hit, &p);
            PostMsg(hit, WM_LBUTTONDOWN, MK_LBUTTON, PointParam(p.x, p.y));
            break;
        }
        case Hit::Menu:
            // Runs the menu loop and returns only when the menu has closed. Programs may have
            // handled messages meanwhile, so w must not be used after it.
            TrackMenuBarMouse(hit, ev.x, ev.y);
            break;
        case Hit::SysMenu:
            TrackSystemMenu(hit);
            break;
        case Hit::MinBox:
            PostMsg(hit, WM_SYSCOMMAND, SC_MINIMIZE, 0);
            break;
        case Hit::MaxBox:
            PostMsg(hit, WM_SYSCOMMAND, w->maximized ? SC_RESTORE : SC_MAXIMIZE, 0);
            break;
        case Hit::HScroll:
            HandleScrollBarClick(hit, true, ev.x, ev.y);
            break;
        case Hit::VScroll:
            HandleScrollBarClick(hit, false, ev.x, ev.y);
            break;
        case Hit::Frame:
            TrackBorderSize(hit, ev.x, ev.y);
            break;
        case Hit::Caption: {
            // A second click soon after and near the first maximises the window or restores it.
            const bool twice = d.captionClicked == hit &&
                               TickCount() - d.captionTick < kDoubleClickTicks &&
                               std::abs(ev.x - d.captionPoint.x) <= kDoubleClickSlop &&
                               std::abs(ev.y - d.captionPoint.y) <= kDoubleClickSlop;
            // A double click clears the remembered window, so a quick third click starts a new
            // pair instead of counting as another double.
            d.captionClicked = twice ? 0 : hit;
            d.captionTick = TickCount();
            d.captionPoint = {static_cast<int16_t>(ev.x), static_cast<int16_t>(ev.y)};
            // An icon is restored by a single click. Otherwise a double click needs WS_MAXIMIZEBOX
            // to have any effect, and only a click that is not the second of a pair starts a move.
            if (w->minimized) {
                PostMsg(hit, WM_SYSCOMMAND, SC_RESTORE, 0);
            } else if (twice && (w->style & WS_MAXIMIZEBOX)) {
                PostMsg(hit, WM_SYSCOMMAND, w->maximized ? SC_RESTORE : SC_MAXIMIZE, 0);
            } else if (!twice) {
                TrackCaptionMove(hit, ev.x, ev.y);
            }
            break;
        }
        default:
            break;
    }
}

// The wheel turns the scroll bar of the window under the pointer (or of the nearest window
// round it that has one), a few line steps a notch: the vertical bar, or the horizontal one
// when that is all there is.
constexpr int kLinesPerNotch = 3;

void MouseWheel(const host::InputEvent& ev) {
    HWND hwnd = WindowAtScreen(ev.x, ev.y);
    if (!hwnd || !WindowEnabledChain(hwnd)) {
        return;
    }
    // Climbs from the window under the pointer through its parents and stops after the top-level
    // window, so the wheel never reaches an owner or another top-level window.
    for (Window* w = FindWindow(hwnd); w; w = IsChild(*w) ? FindWindow(w->parent) : nullptr) {
        const bool vertical = (w->style & WS_VSCROLL) && w->vbar.Shown();
        const bool horizontal = (w->style & WS_HSCROLL) && w->hbar.Shown();
        if (!vertical && !horizontal) {
            continue;
        }
        const HWND target = w->hwnd;
        const UINT msg = vertical ? WM_VSCROLL : WM_HSCROLL;
        const UINT code = ev.wheel > 0 ? SB_LINEUP : SB_LINEDOWN;
        // The notches are capped at 100, so one event posts at most 300 line messages. A wheel
        // value of 2 posts six SB_LINEUP and then one SB_ENDSCROLL.
        const int steps = std::min(std::abs(ev.wheel), 100) * kLinesPerNotch;
        for (int i = 0; i < steps; ++i) {
            PostMsg(target, msg, code, 0);
        }
        PostMsg(target, msg, SB_ENDSCROLL, 0);
        return;
    }
}

void MouseMoveOrUp(const host::InputEvent& ev) {
    Desktop& d = TheDesktop();
    bool up = ev.type == host::InputEvent::Type::MouseUp;
    if (up && ev.button == 1) {
        d.lbutton = false;
    }
    HWND target = GetCapture();
    // Only a move without capture reports the pointer's position here; a release or a captured
    // move does not.
    if (!target && !up) {
        NotePointerOver(ev.x, ev.y);
    }
    if (!target) {
        HWND hit = WindowAtScreen(ev.x, ev.y);
        Window* w = FindWindow(hit);
        // Without capture, moves and releases over a frame, a caption or a disabled window are
        // dropped.
        if (!w || HitTest(*w, ev.x, ev.y) != Hit::Client || !WindowEnabledChain(hit)) {
            return;
        }
        target = hit;
    }
    POINT p{static_cast<int16_t>(ev.x), static_cast<int16_t>(ev.y)};
    ScreenToClient(target, &p);
    // The button state was updated above, so WM_LBUTTONUP carries 0, while a right release with
    // the left button still held carries MK_LBUTTON.
    WPARAM keys = d.lbutton ? MK_LBUTTON : 0;
    UINT msg = !up ? WM_MOUSEMOVE : ev.button == 1 ? WM_LBUTTONUP : WM_RBUTTONUP;
    PostMsg(target, msg, keys, PointParam(p.x, p.y));
}

}  // namespace

// Set when Alt is released and valid until the next key or button press, which clears it.
bool AltReleasedAlone() { return TheDesktop().altReleasedAlone; }

void TranslateInput(const host::InputEvent& ev) {
    Desktop& d = TheDesktop();
    using T = host::InputEvent::Type;
    ScreenChanged();  // the pointer moves, or what the input does draws
    if (ev.type == T::MouseMove || ev.type == T::MouseDown || ev.type == T::MouseUp ||
        ev.type == T::MouseWheel) {
        // Only the stored position is clamped: on a screen 640 wide, x = 700 is kept as 639. The
        // handlers below still get the event's own coordinates.
        d.mouse.x = static_cast<int16_t>(std::clamp(ev.x, 0, ScreenWidth() - 1));
        d.mouse.y = static_cast<int16_t>(std::clamp(ev.y, 0, ScreenHeight() - 1));
        d.mouseSeen = true;
    }
    if (ev.type == T::KeyDown || ev.type == T::KeyUp) {
        d.mods = ev.type == T::KeyDown ? ev.mods : 0;
    }
    // Alt pressed and released with nothing in between works the menu bar.
    const bool alt = ev.key == host::Key::Alt;
    if (ev.type == T::KeyDown || ev.type == T::MouseDown) {
        // Pressing Alt arms the flag, and any other key or mouse press disarms it: Alt down, F
        // down, Alt up leaves altReleasedAlone false. A press made while a hook is running does
        // not arm it, so the Alt that closes a menu does not open it again on release.
        d.altAlone = ev.type == T::KeyDown && alt && !(d.hook && !d.hook->Finished());
        d.altReleasedAlone = false;
    } else if (ev.type == T::KeyUp && alt) {
        d.altReleasedAlone = d.altAlone;
        d.altAlone = false;
    }
    // Quitting is noted before the hook is consulted, so a running menu or drag cannot swallow it.
    if (ev.type == T::Quit) {
        d.ending = true;
        return;
    }
    // The host's pointer and focus, and a dropped file, reach the desktop whatever tracker runs.
    switch (ev.type) {
        case T::PointerLeft:
        case T::PointerEntered:
            d.pointerOutside = ev.type == T::PointerLeft;
            return;
        case T::FocusLost:
        case T::FocusGained:
            d.hostFocus = ev.type == T::FocusGained;
            for (HWND top : TopLevelWindows()) {
                if (Window* w = FindWindow(top)) {
                    // Every top-level frame is marked to be drawn again, since the host's focus
                    // has changed for all of them at once.
                    w->frameDirty = true;
                }
            }
            return;
        case T::FileDropped:
            DeliverDrop(ev.path);
            return;
        default:
            break;
    }
    // An unfinished hook takes all the remaining input, so windows get no key or mouse messages
    // from here meanwhile. A finished hook that is still installed is passed over. The state above
    // is updated first, so the pointer position stays current during a menu.
    if (d.hook && !d.hook->Finished()) {
        d.hook->OnInput(ev);
        return;
    }
    switch (ev.type) {
        case T::KeyDown:
        case T::KeyUp:
            TranslateKey(ev);
            break;
        case T::MouseDown:
            MouseButtonDown(ev);
            break;
        case T::MouseMove:
        case T::MouseUp:
            MouseMoveOrUp(ev);
            break;
        case T::MouseWheel:
            MouseWheel(ev);
            break;
        default:
            break;
    }
}

}  // namespace detail

using namespace detail;

int GetKeyState(int virtualKey) {
    Desktop& d = TheDesktop();
    bool down = false;
    switch (virtualKey) {
        case VK_SHIFT:
            down = d.messageMods & host::ModShift;
            break;
        case VK_CONTROL:
            // The modifiers come from messageMods, not from the mods that TranslateInput stores,
            // while the left button is read as it stands now.
            down = d.messageMods & host::ModCtrl;
            break;
        case VK_MENU:
            down = d.messageMods & host::ModAlt;
            break;
        case VK_LBUTTON:
            down = d.lbutton;
            break;
        default:
            break;
    }
    // The cast makes the result -32768, so both a test for a negative value and a test of bit
    // 0x8000 report the key as down. Keys not listed above give 0.
    return down ? static_cast<int16_t>(0x8000) : 0;
}
}  // namespace win
