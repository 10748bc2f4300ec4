// The caret's blink: the focused edit control's caret is shown and hidden in turn, 530 ms each
// as Windows' default had it, on a layer timer, so a wait with nothing else due still sleeps
// between blinks. A caret that moves, or text that changes, shows it again at once and the
// blink starts over. Headless the caret never blinks: every screenshot shows it.
#include <algorithm>
#include <string>

#include "platform/win/kernel/names.h"
#include "platform/win/user/caret.h"
#include "platform/win/user/desktop.h"
#include "platform/win/user/desktop_state.h"
#include "platform/win/user/timers.h"
#include "platform/win/user/window.h"
#include "platform/win/windows.h"

namespace win::detail {

namespace {

constexpr DWORD kBlinkMillis = 530;

struct Blink {
    HWND hwnd = 0;  // the edit blinking, 0 for none
    std::string text;
    size_t caret = 0;
    size_t anchor = 0;
    bool off = false;
    int timer = 0;
};

Blink& TheBlink() {
    static Blink b;
    return b;
}

// Text between the anchor and the caret is selected, and a selection hides the caret.
bool HasSelection(const Window& w) {
    const size_t len = w.editText.size();
    return std::min(w.anchor, len) != std::min(w.caret, len);
}

bool Blinks() {
    const Desktop& d = TheDesktop();
    return d.presenter && !d.presenter->Headless();
}

void Remember(Blink& b, const Window& w) {
    b.hwnd = w.hwnd;
    b.text = w.editText;
    b.caret = w.caret;
    b.anchor = w.anchor;
    b.off = false;
}

void Toggle() {
    Blink& b = TheBlink();
    const Window* w = FindWindow(b.hwnd);
    if (!w || GetFocus() != b.hwnd) {
        return;  // the next wait stops the blink
    }
    // A selected text hides the caret: nothing to show, nothing to draw.
    if (HasSelection(*w)) {
        b.off = false;
        return;
    }
    b.off = !b.off;
    InvalidateRect(b.hwnd, nullptr, FALSE);
}

}  // namespace

void ServeCaret() {
    Blink& b = TheBlink();
    const Window* w = FindWindow(GetFocus());
    const bool edit = Blinks() && w && EqualNoCase(w->className, "EDIT");
    if (!edit) {
        if (b.timer) {
            StopLayerTimer(b.timer);
        }
        b = Blink{};
        return;
    }
    if (b.hwnd == w->hwnd && b.timer) {
        return;
    }
    Remember(b, *w);
    if (b.timer) {
        RestartLayerTimer(b.timer, kBlinkMillis);
    } else {
        b.timer = StartLayerTimer(kBlinkMillis, Toggle);
    }
}

bool CaretShown(const Window& w) {
    Blink& b = TheBlink();
    if (!b.timer || b.hwnd != w.hwnd) {
        return true;
    }
    if (w.editText != b.text || w.caret != b.caret || w.anchor != b.anchor) {
        Remember(b, w);
        RestartLayerTimer(b.timer, kBlinkMillis);
    }
    return !b.off;
}

void CaretTouched(const Window& w) {
    Blink& b = TheBlink();
    if (b.timer && b.hwnd == w.hwnd) {
        Remember(b, w);
        RestartLayerTimer(b.timer, kBlinkMillis);
    }
}

void ResetCaret() {
    Blink& b = TheBlink();
    if (b.timer) {
        StopLayerTimer(b.timer);
    }
    b = Blink{};
}

}  // namespace win::detail
