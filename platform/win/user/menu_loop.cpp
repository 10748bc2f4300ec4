// The menu bar and its popups on the screen, and the menu loop: worked with the keyboard (Alt
// and the underlined letter, F10, arrows, Enter, Esc) and the mouse, one open popup under one
// bar item at a time, until an item is chosen (a WM_COMMAND, or WM_SYSCOMMAND from the system
// menu) or the menu is closed.
#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "common/ascii.h"
#include "platform/host/input.h"
#include "platform/win/gdi/canvas.h"
#include "platform/win/gdi/font.h"
#include "platform/win/gdi/geometry.h"
#include "platform/win/user/desktop.h"
#include "platform/win/user/menus.h"
#include "platform/win/user/window.h"
#include "platform/win/windows.h"

namespace win::detail {

constexpr int kBarItemPad = 8;  // left and right of a bar item's text
constexpr int kPopupItemHeight = 17;
constexpr int kPopupSeparatorHeight = 8;
constexpr int kPopupTextLeft = 16;  // room for the check mark
constexpr int kPopupTextRight = 16;

namespace {

// Grayed items stay gray when highlighted, as Windows 3.1 drew them.
Pixel ItemTextColor(const MenuItem& it, bool highlighted) {
    if (it.Grayed()) {
        return colors::kDarkGray;
    }
    return highlighted ? colors::kWhite : colors::kBlack;
}

std::string ItemLabel(const MenuItem& it) {
    auto tab = it.text.find('\t');
    return tab == std::string::npos ? it.text : it.text.substr(0, tab);
}
std::string ItemAccel(const MenuItem& it) {
    auto tab = it.text.find('\t');
    return tab == std::string::npos ? std::string() : it.text.substr(tab + 1);
}

// Screen boxes of the bar items.
std::vector<Box> BarItemBoxes(const Window& w) {
    std::vector<Box> out;
    Menu* m = FindMenu(w.menu);
    if (!m) {
        return out;
    }
    Box bar = MenuBarScreenBox(w);
    int x = bar.l;
    for (const MenuItem& it : m->items) {
        int width = TextWidth(StripMnemonic(ItemLabel(it))) + 2 * kBarItemPad;
        out.push_back({x, bar.t, x + width, bar.b});
        x += width;
    }
    return out;
}

struct PopupLayout {
    Box box;  // screen
    std::vector<Box> items;
};

PopupLayout LayoutPopup(HMENU popup, int x, int y) {
    PopupLayout p;
    Menu* m = FindMenu(popup);
    if (!m) {
        return p;
    }
    int width = 0, accel = 0;
    for (const MenuItem& it : m->items) {
        width = std::max(width, TextWidth(StripMnemonic(ItemLabel(it))));
        accel = std::max(accel, TextWidth(ItemAccel(it)));
    }
    width += kPopupTextLeft + kPopupTextRight + (accel ? accel + kPopupTextRight : 0);
    int h = 2;
    for (const MenuItem& it : m->items) {
        h += it.Separator() ? kPopupSeparatorHeight : kPopupItemHeight;
    }
    h += 2;
    x = std::clamp(x, 0, std::max(0, ScreenWidth() - width - 2));
    y = std::clamp(y, 0, std::max(0, ScreenHeight() - h - 2));
    p.box = {x, y, x + width + 2, y + h};
    int cy = y + 2;
    for (const MenuItem& it : m->items) {
        int ih = it.Separator() ? kPopupSeparatorHeight : kPopupItemHeight;
        p.items.push_back({x + 1, cy, x + width + 1, cy + ih});
        cy += ih;
    }
    return p;
}

void DrawPopup(HMENU popup, const PopupLayout& lay, int highlight) {
    Menu* m = FindMenu(popup);
    if (!m) {
        return;
    }
    Canvas c;
    c.surface = &Screen();
    c.clip = {Box{0, 0, ScreenWidth(), ScreenHeight()}};
    FillBox(c, lay.box, colors::kWhite);
    FrameBox(c, lay.box, colors::kBlack);
    // The drop shadow of Windows 3.1 popups.
    FillBox(c, {lay.box.r, lay.box.t + 2, lay.box.r + 2, lay.box.b + 2}, colors::kDarkGray);
    FillBox(c, {lay.box.l + 2, lay.box.b, lay.box.r, lay.box.b + 2}, colors::kDarkGray);
    for (size_t i = 0; i < m->items.size(); ++i) {
        const MenuItem& it = m->items[i];
        const Box& b = lay.items[i];
        if (it.Separator()) {
            HLine(c, b.l, b.r, b.t + b.H() / 2, colors::kBlack);
            continue;
        }
        bool hi = static_cast<int>(i) == highlight;
        if (hi) {
            FillBox(c, b, colors::kNavy);
        }
        Pixel fg = ItemTextColor(it, hi);
        int ty = b.t + (b.H() - kFontHeight) / 2;
        DrawString(c, b.l + kPopupTextLeft, ty, ItemLabel(it), fg, false, true);
        std::string acc = ItemAccel(it);
        if (!acc.empty()) {
            DrawString(c, b.r - kPopupTextRight - TextWidth(acc), ty, acc, fg);
        }
        if (it.flags & MF_CHECKED) {
            int cx = b.l + 5, cy = b.t + b.H() / 2;
            Line(c, cx, cy, cx + 2, cy + 2, fg);
            Line(c, cx + 2, cy + 2, cx + 7, cy - 3, fg);
        }
        if (it.flags & MF_POPUP) {
            int ax = b.r - 8, ay = b.t + b.H() / 2;
            for (int k = 0; k < 4; ++k) {
                VLine(c, ax + k, ay - 3 + k, ay + 4 - k, fg);
            }
        }
    }
}

// The system menu of a window as Windows 3.1 had it, its items enabled as the window's state
// allows.
HMENU MakeSystemPopup(const Window& w) {
    HMENU popup = CreatePopupMenu();
    if (!popup) {
        return 0;
    }
    auto item = [popup](const char* text, UINT id, bool enabled) {
        AppendMenu(popup, enabled ? MF_ENABLED : MF_GRAYED, id, text);
    };
    const bool changed = w.minimized || w.maximized;
    item("&Restore", SC_RESTORE, changed);
    const bool normal = !w.minimized && !w.maximized;
    item("&Move", SC_MOVE, normal);
    item("&Size", SC_SIZE, normal && (w.style & WS_THICKFRAME) && !w.isDialog);
    if (!w.isDialog) {
        item("Mi&nimize", SC_MINIMIZE, (w.style & WS_MINIMIZEBOX) && !w.minimized);
        item("Ma&ximize", SC_MAXIMIZE, (w.style & WS_MAXIMIZEBOX) && !w.maximized);
    }
    AppendMenu(popup, MF_SEPARATOR, 0, nullptr);
    item("&Close\tAlt+F4", SC_CLOSE, true);
    return popup;
}

// The system-menu box on the screen (the popup opens under it); a minimised window's menu
// opens above its icon.
Box SystemBox(const Window& w) {
    Box wb = WindowScreenBox(w);
    if (w.minimized) {
        return {wb.l, wb.t - 1, wb.r, wb.t - 120};
    }
    int f = FrameWidth(w);
    return {wb.l + f, wb.t + f, wb.l + f + CaptionHeight(w), wb.t + f + CaptionHeight(w) - 1};
}

// The menu loop: one open popup under one bar item at a time.
struct MenuLoop : InputHook {
    bool Finished() const override { return done; }
    HWND window = 0;
    int barItem = -1;
    int highlight = -1;
    bool done = false;
    UINT chosen = 0;
    bool haveChoice = false;
    Surface saved;
    Box savedBox;
    PopupLayout layout;
    // The system menu: one popup under the system-menu box, no bar; its choice is a
    // WM_SYSCOMMAND.
    HMENU systemPopup = 0;
    Box systemAnchor;
    // F10: a bar item highlighted with no popup open yet; Enter or an arrow drops it.
    bool barOnly = false;
    // The system menu opened by a click: where and when, for telling a double click.
    bool clickedOpen = false;
    DWORD openTick = 0;
    POINT openPoint{};

    // The system menu in place of the bar's popups (Left from the first bar item, Right from
    // the last, or a click on its box); the bar shows no item open meanwhile.
    bool EnterSystem(bool fromKeyboard) {
        Window* w = FindWindow(window);
        if (!w || !(w->style & WS_SYSMENU)) {
            return false;
        }
        HMENU popup = MakeSystemPopup(*w);
        if (!popup) {
            return false;
        }
        Restore();
        systemPopup = popup;
        systemAnchor = SystemBox(*w);
        barOnly = false;
        barItem = -1;
        if (Bar()) {
            DrawBar();
        }
        highlight = fromKeyboard ? FirstItem() : -1;
        Show();
        return true;
    }
    void LeaveSystem() {
        if (!systemPopup) {
            return;
        }
        Restore();
        DestroyMenuTree(systemPopup);
        systemPopup = 0;
    }
    // The next menu along the bar, the system menu lying between the last item and the first.
    void Step(int dir) {
        Menu* bar = Bar();
        const int n = bar ? static_cast<int>(bar->items.size()) : 0;
        if (systemPopup) {
            if (n > 0) {
                LeaveSystem();
                Open(dir > 0 ? 0 : n - 1, true);
            }
            return;
        }
        const int next = barItem + dir;
        if ((next < 0 || next >= n) && EnterSystem(true)) {
            return;
        }
        Open(next, true);
    }

    Menu* Bar() {
        Window* w = FindWindow(window);
        return w ? FindMenu(w->menu) : nullptr;
    }
    HMENU OpenPopup() {
        if (systemPopup) {
            return systemPopup;
        }
        Menu* bar = Bar();
        if (!bar || barItem < 0 || barItem >= static_cast<int>(bar->items.size())) {
            return 0;
        }
        return bar->items[static_cast<size_t>(barItem)].popup;
    }
    void Restore() {
        if (savedBox.Empty()) {
            return;
        }
        Surface& s = Screen();
        for (int y = savedBox.t; y < savedBox.b; ++y) {
            std::copy(saved.Row(y - savedBox.t), saved.Row(y - savedBox.t) + savedBox.W(),
                      s.Row(y) + savedBox.l);
        }
        savedBox = {};
    }
    void Save(Box b) {
        Surface& s = Screen();
        b = Intersect(b, {0, 0, s.width, s.height});
        savedBox = b;
        saved.Resize(b.W(), b.H());
        for (int y = b.t; y < b.b; ++y) {
            std::copy(s.Row(y) + b.l, s.Row(y) + b.r, saved.Row(y - b.t));
        }
    }
    void DrawBar() {
        Window* w = FindWindow(window);
        if (!w) {
            return;
        }
        Canvas c = CanvasForWindow(*w);
        Box wb = WindowScreenBox(*w);
        Box bar = MenuBarScreenBox(*w).Offset(-wb.l, -wb.t);
        DrawMenuBar(c, window, bar);
    }
    void Show() {
        Restore();
        if (!systemPopup) {
            DrawBar();
        }
        if (barOnly) {
            return;
        }
        HMENU popup = OpenPopup();
        Window* w = FindWindow(window);
        if (!popup || !w) {
            return;
        }
        Box anchor = systemAnchor;
        if (!systemPopup) {
            std::vector<Box> boxes = BarItemBoxes(*w);
            anchor = boxes[static_cast<size_t>(barItem)];
        }
        layout = LayoutPopup(popup, anchor.l, anchor.b + 1);
        Save({layout.box.l, layout.box.t, layout.box.r + 2, layout.box.b + 2});
        DrawPopup(popup, layout, highlight);
    }
    // A popup reached from the keyboard opens with its first item highlighted, so that Enter
    // chooses it and Down goes to the second; one opened with the mouse has none until the
    // mouse is over an item.
    void Open(int item, bool fromKeyboard) {
        if (systemPopup) {
            return;
        }
        Menu* bar = Bar();
        if (!bar || bar->items.empty()) {
            return;
        }
        int n = static_cast<int>(bar->items.size());
        barItem = ((item % n) + n) % n;
        barOnly = false;
        SendMsg(window, WM_INITMENUPOPUP, OpenPopup(), MAKELPARAM(static_cast<WORD>(barItem), 0));
        highlight = fromKeyboard ? FirstItem() : -1;
        Show();
    }
    // The first item that can be highlighted; a grayed one can, it just cannot be chosen.
    int FirstItem() {
        Menu* m = FindMenu(OpenPopup());
        if (!m) {
            return -1;
        }
        for (size_t i = 0; i < m->items.size(); ++i) {
            if (!m->items[i].Separator()) {
                return static_cast<int>(i);
            }
        }
        return -1;
    }
    void MoveHighlight(int dir) {
        Menu* m = FindMenu(OpenPopup());
        if (!m || m->items.empty()) {
            return;
        }
        int n = static_cast<int>(m->items.size());
        int i = highlight;
        for (int k = 0; k < n; ++k) {
            if (i < 0) {
                i = dir > 0 ? 0 : n - 1;  // nothing highlighted yet: start at an end
            } else {
                i = ((i + dir) % n + n) % n;  // wraps round both ways
            }
            if (!m->items[static_cast<size_t>(i)].Separator()) {
                break;
            }
        }
        highlight = i;
        DrawPopup(OpenPopup(), layout, highlight);
    }
    // Chooses an item: a grayed one is not chosen and the menu stays open.
    void Choose(int index) {
        Menu* m = FindMenu(OpenPopup());
        if (!m || index < 0 || index >= static_cast<int>(m->items.size())) {
            return;
        }
        const MenuItem& it = m->items[static_cast<size_t>(index)];
        highlight = index;
        if (it.Separator() || it.Grayed() || (it.flags & MF_POPUP)) {
            MessageBeep(0);
            DrawPopup(OpenPopup(), layout, highlight);
            return;
        }
        chosen = it.id;
        haveChoice = true;
        done = true;
    }
    void Letter(char ch) {
        Menu* m = FindMenu(OpenPopup());
        if (!m) {
            return;
        }
        for (size_t i = 0; i < m->items.size(); ++i) {
            if (MnemonicOf(m->items[i].text) == ch) {
                Choose(static_cast<int>(i));
                return;
            }
        }
        MessageBeep(0);
    }
    bool OpenByLetter(char ch) {
        if (systemPopup) {
            return false;
        }
        Menu* bar = Bar();
        if (!bar) {
            return false;
        }
        for (size_t i = 0; i < bar->items.size(); ++i) {
            if (MnemonicOf(bar->items[i].text) == ch) {
                Open(static_cast<int>(i), true);
                return true;
            }
        }
        return false;
    }
    void OnBarKey(const host::InputEvent& ev) {
        using host::Key;
        Menu* bar = Bar();
        const int n = bar ? static_cast<int>(bar->items.size()) : 0;
        switch (ev.key) {
            case Key::Esc:
                done = true;
                break;
            case Key::Enter:
            case Key::Up:
            case Key::Down:
                Open(barItem, true);
                break;
            case Key::Left:
            case Key::Right:
                if (n > 0) {
                    barItem = ((barItem + (ev.key == Key::Left ? -1 : 1)) % n + n) % n;
                }
                Show();
                break;
            case Key::Char:
                if (!OpenByLetter(pcxkit::ToLowerAscii(ev.ch))) {
                    MessageBeep(0);
                }
                break;
            default:
                break;
        }
    }
    void OnKey(const host::InputEvent& ev) {
        using host::Key;
        if (ev.key == Key::Alt) {
            done = true;  // Alt again leaves the menu, as it did
            return;
        }
        if (barOnly) {
            OnBarKey(ev);
            return;
        }
        switch (ev.key) {
            case Key::Esc:
                // The popup closes but its bar item stays highlighted; a second Esc leaves the
                // menu.
                if (systemPopup) {
                    done = true;
                } else {
                    barOnly = true;
                    highlight = -1;
                    Show();
                }
                break;
            case Key::Enter:
                if (highlight >= 0) {
                    Choose(highlight);
                } else {
                    MoveHighlight(1);
                }
                break;
            case Key::Up:
                MoveHighlight(-1);
                break;
            case Key::Down:
                MoveHighlight(1);
                break;
            case Key::Left:
                Step(-1);
                break;
            case Key::Right:
                Step(1);
                break;
            case Key::Char: {
                char ch = pcxkit::ToLowerAscii(ev.ch);
                if (ev.mods & host::ModAlt) {
                    if (!OpenByLetter(ch)) {
                        done = true;
                    }
                } else {
                    Letter(ch);
                }
                break;
            }
            default:
                break;
        }
    }
    void OnMouse(const host::InputEvent& ev) {
        Window* w = FindWindow(window);
        if (!w) {
            done = true;
            return;
        }
        using T = host::InputEvent::Type;
        if (systemPopup && ev.type == T::MouseDown && systemAnchor.Contains(ev.x, ev.y)) {
            // The box clicked again: soon after the opening click it closes the window, else
            // it closes the menu.
            const bool twice = clickedOpen && TickCount() - openTick < kDoubleClickTicks &&
                               std::abs(ev.x - openPoint.x) <= kDoubleClickSlop &&
                               std::abs(ev.y - openPoint.y) <= kDoubleClickSlop;
            if (twice) {
                chosen = SC_CLOSE;
                haveChoice = true;
            }
            done = true;
            return;
        }
        // With a menu dropped the pointer takes the bar along, the button held or not; a
        // click on the open title closes it.
        std::vector<Box> bar = Bar() ? BarItemBoxes(*w) : std::vector<Box>{};
        for (size_t i = 0; i < bar.size(); ++i) {
            if (bar[i].Contains(ev.x, ev.y)) {
                const bool here = static_cast<int>(i) == barItem && !systemPopup;
                if (ev.type == T::MouseDown && here && !barOnly) {
                    done = true;
                } else if ((ev.type == T::MouseDown && (!here || barOnly)) ||
                           (ev.type == T::MouseMove && !barOnly && !here)) {
                    LeaveSystem();
                    Open(static_cast<int>(i), false);
                }
                return;
            }
        }
        for (size_t i = 0; i < layout.items.size(); ++i) {
            if (layout.items[i].Contains(ev.x, ev.y)) {
                if (ev.type == host::InputEvent::Type::MouseUp) {
                    Choose(static_cast<int>(i));
                } else if (highlight != static_cast<int>(i)) {
                    highlight = static_cast<int>(i);
                    DrawPopup(OpenPopup(), layout, highlight);
                }
                return;
            }
        }
        if (ev.type == host::InputEvent::Type::MouseDown) {
            done = true;
        }
    }
    void OnInput(const host::InputEvent& ev) override {
        switch (ev.type) {
            case host::InputEvent::Type::KeyDown:
                OnKey(ev);
                break;
            case host::InputEvent::Type::MouseDown:
            case host::InputEvent::Type::MouseUp:
            case host::InputEvent::Type::MouseMove:
                OnMouse(ev);
                break;
            case host::InputEvent::Type::Quit:
                done = true;
                break;
            default:
                break;
        }
    }
    void Run() {
        if (!systemPopup) {
            SendMsg(window, WM_INITMENU, Bar() ? FindWindow(window)->menu : 0, 0);
        }
        SetInputHook(this);
        while (!done && WaitForInputAndTranslate()) {
        }
        SetInputHook(nullptr);
        Restore();
        barItem = -1;
        const bool system = systemPopup != 0;
        LeaveSystem();
        if (Bar()) {
            DrawBar();
        }
        if (haveChoice && FindWindow(window)) {
            PostMsg(window, system ? WM_SYSCOMMAND : WM_COMMAND, static_cast<WPARAM>(chosen), 0);
        }
    }
};

// The loop that is running, if any: the bar shows its open item.
MenuLoop* activeLoop = nullptr;

}  // namespace

void DrawMenuBar(Canvas& c, HWND window, Box bar) {
    Window* w = FindWindow(window);
    Menu* m = w ? FindMenu(w->menu) : nullptr;
    FillBox(c, bar, SysColor(COLOR_MENU));
    if (!m) {
        return;
    }
    int open = activeLoop && activeLoop->window == window ? activeLoop->barItem : -1;
    int x = bar.l;
    for (size_t i = 0; i < m->items.size(); ++i) {
        const MenuItem& it = m->items[i];
        std::string label = ItemLabel(it);
        int width = TextWidth(StripMnemonic(label)) + 2 * kBarItemPad;
        Box b{x, bar.t, x + width, bar.b};
        bool hi = static_cast<int>(i) == open;
        if (hi) {
            FillBox(c, b, colors::kNavy);
        }
        Pixel fg = ItemTextColor(it, hi);
        DrawString(c, x + kBarItemPad, bar.t + (bar.H() - kFontHeight) / 2, label, fg, false, true);
        x += width;
    }
}

void TrackMenuBarKey(HWND window, char letter) {
    Window* w = FindWindow(window);
    if (!w || !FindMenu(w->menu) || activeLoop) {
        return;
    }
    MenuLoop loop;
    loop.window = window;
    activeLoop = &loop;
    char ch = pcxkit::ToLowerAscii(letter);
    if (loop.OpenByLetter(ch)) {
        loop.Run();
    } else {
        MessageBeep(0);
    }
    activeLoop = nullptr;
}

void TrackMenuBar(HWND window) {
    Window* w = FindWindow(window);
    Menu* bar = w ? FindMenu(w->menu) : nullptr;
    if (!bar || bar->items.empty() || activeLoop) {
        return;
    }
    MenuLoop loop;
    loop.window = window;
    loop.barOnly = true;
    loop.barItem = 0;
    activeLoop = &loop;
    loop.Show();
    loop.Run();
    activeLoop = nullptr;
}

void TrackSystemMenu(HWND window, bool fromKeyboard) {
    Window* w = FindWindow(window);
    if (!w || activeLoop || !(w->style & WS_SYSMENU)) {
        return;
    }
    MenuLoop loop;
    loop.window = window;
    activeLoop = &loop;
    if (loop.EnterSystem(fromKeyboard)) {
        if (!fromKeyboard) {
            loop.clickedOpen = true;
            loop.openTick = TickCount();
            loop.openPoint = MousePos();
        }
        loop.Run();
    }
    activeLoop = nullptr;
}

void TrackMenuBarMouse(HWND window, int x, int y) {
    Window* w = FindWindow(window);
    if (!w || !FindMenu(w->menu) || activeLoop) {
        return;
    }
    std::vector<Box> bar = BarItemBoxes(*w);
    for (size_t i = 0; i < bar.size(); ++i) {
        if (!bar[i].Contains(x, y)) {
            continue;
        }
        MenuLoop loop;
        loop.window = window;
        activeLoop = &loop;
        loop.Open(static_cast<int>(i), false);
        loop.Run();
        activeLoop = nullptr;
        return;
    }
}

}  // namespace win::detail
