// Presentation in a web page: the emulated monitor is drawn on the page's canvas and the page's
// keyboard and mouse become the machine's input events. It is the browser edition's window, so
// CreatePresenter makes it where a window would be made.
//
// The program runs on the browser's only thread. Every wait (a key, the retrace, Delay) hands the
// browser its turn through Asyncify and resumes where it stopped; a wait for input sleeps until
// an event or a timeout, so a program at a prompt costs the visitor's machine next to nothing.
// The page's side of the bargain is in web/site/run.js (Module.pcxkit*).
#include <emscripten.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <string>
#include <string_view>

#include "platform/host/presenter.h"
#include "platform/host/window_presenter.h"

// The canvas takes the frame only when it differs from the one shown.
// clang-format off
EM_JS(void, pcxkit_web_present, (const uint8_t* rgb, int width, int height), {
    if (Module.pcxkitPresent) {
        Module.pcxkitPresent(HEAPU8.subarray(rgb, rgb + width * height * 3), width, height);
    }
});
// clang-format on

// Takes the page's next input event: returns 0 when there is none, else its kind (1 key down,
// 2 key up, 3 move, 4 button down, 5 button up) with the rest in out[] (char, modifiers, x, y,
// button) and the key's DOM name in name.
// clang-format off
EM_JS(int, pcxkit_web_next_event, (int* out, char* name, int nameSize), {
    const queue = Module.pcxkitEvents;
    if (!queue || queue.length == 0) {
        return 0;
    }
    const e = queue.shift();
    HEAP32[(out >> 2) + 0] = e.ch | 0;
    HEAP32[(out >> 2) + 1] = e.mods | 0;
    HEAP32[(out >> 2) + 2] = e.x | 0;
    HEAP32[(out >> 2) + 3] = e.y | 0;
    HEAP32[(out >> 2) + 4] = e.button | 0;
    stringToUTF8(e.key || "", name, nameSize);
    return e.kind;
});
// clang-format on

// Sleeps until the page has an input event or the time is up.
// clang-format off
EM_ASYNC_JS(void, pcxkit_web_wait, (int millis), {
    if (Module.pcxkitWait) {
        await Module.pcxkitWait(millis);
    } else {
        await new Promise(resolve => setTimeout(resolve, millis));
    }
});
// clang-format on

// Gives the browser a turn (painting, events); the page does it without the four-millisecond
// floor of nested timers.
// clang-format off
EM_ASYNC_JS(void, pcxkit_web_yield, (), {
    if (Module.pcxkitYield) {
        await Module.pcxkitYield();
    } else {
        await new Promise(resolve => setTimeout(resolve, 0));
    }
});
// clang-format on

namespace host {
namespace {

// A frame is shown at most this often while the program computes or polls the retrace.
constexpr uint64_t kFrameMicros = 16000;
// How long a wait for input sleeps when no event comes: short while the program changes the
// screen between its waits (it may animate while it polls the keyboard), then doubling every
// few unchanged waits up to a long nap. An event ends any wait at once, and a program can only
// change the screen between waits, which the next one shows, so the naps delay nothing.
constexpr int kBusyWaitMillis = 20;
constexpr int kIdleWaitMillis = 2000;
constexpr int kWaitsPerDoubling = 4;
constexpr int kEventNameSize = 32;

enum EventKind { kNone = 0, kKeyDown = 1, kKeyUp = 2, kMove = 3, kButtonDown = 4, kButtonUp = 5 };

struct KeyName {
    std::string_view dom;
    Key key;
    char ch;
};

constexpr KeyName kSpecialKeys[] = {
    {"Enter", Key::Enter, '\r'},
    {"Escape", Key::Esc, 0x1b},
    {"Tab", Key::Tab, '\t'},
    {" ", Key::Space, ' '},
    {"Backspace", Key::Backspace, '\b'},
    {"ArrowUp", Key::Up, 0},
    {"ArrowDown", Key::Down, 0},
    {"ArrowLeft", Key::Left, 0},
    {"ArrowRight", Key::Right, 0},
    {"Home", Key::Home, 0},
    {"End", Key::End, 0},
    {"PageUp", Key::PgUp, 0},
    {"PageDown", Key::PgDn, 0},
    {"Insert", Key::Insert, 0},
    {"Delete", Key::Delete, 0},
    {"F1", Key::F1, 0},
    {"F2", Key::F2, 0},
    {"F3", Key::F3, 0},
    {"F4", Key::F4, 0},
    {"F5", Key::F5, 0},
    {"F6", Key::F6, 0},
    {"F7", Key::F7, 0},
    {"F8", Key::F8, 0},
    {"F9", Key::F9, 0},
    {"F10", Key::F10, 0},
    {"F11", Key::F11, 0},
    {"F12", Key::F12, 0},
};

class WebPresenter final : public Presenter {
public:
    bool Headless() const override { return false; }

    void Refresh(const RenderFn& render) override {
        uint64_t now = MonotonicMicros();
        if (now - lastPresent_ < kFrameMicros) {
            return;
        }
        Present(render);
        pcxkit_web_yield();
        Drain();
    }

    bool PollEvent(InputEvent& event) override {
        if (events_.empty()) {
            Drain();
        }
        if (events_.empty()) {
            return false;
        }
        event = events_.front();
        events_.pop_front();
        return true;
    }

    void WaitForInput(const RenderFn& render) override {
        if (Present(render)) {
            unchangedWaits_ = 0;
        }
        Drain();
        if (!events_.empty()) {
            unchangedWaits_ = 0;
            return;
        }
        pcxkit_web_wait(WaitMillis());
        ++unchangedWaits_;
        Drain();
        if (!events_.empty()) {
            unchangedWaits_ = 0;
        }
    }

    void ProgramEnded(const RenderFn& render) override { Present(render); }

    bool QuitRequested() const override { return false; }

private:
    int WaitMillis() const {
        const int doublings = std::min(unchangedWaits_ / kWaitsPerDoubling, 8);
        return std::min(kBusyWaitMillis << doublings, kIdleWaitMillis);
    }

    // Shows the current screen; true when it differs from the one shown before.
    bool Present(const RenderFn& render) {
        lastPresent_ = MonotonicMicros();
        if (render) {
            render(frame_);
        }
        if (frame_.width <= 0 || frame_.height <= 0) {
            return false;
        }
        if (frame_.width == shown_.width && frame_.height == shown_.height &&
            frame_.rgb == shown_.rgb) {
            return false;
        }
        shown_ = frame_;
        pcxkit_web_present(frame_.rgb.data(), frame_.width, frame_.height);
        return true;
    }

    void Drain() {
        int fields[5] = {};
        char name[kEventNameSize] = {};
        for (;;) {
            const int kind = pcxkit_web_next_event(fields, name, kEventNameSize);
            if (kind == kNone) {
                return;
            }
            InputEvent ev;
            ev.mods = static_cast<uint8_t>(fields[1]);
            if (kind == kKeyDown || kind == kKeyUp) {
                ev.type = kind == kKeyDown ? InputEvent::Type::KeyDown : InputEvent::Type::KeyUp;
                if (!KeyFromName(name, static_cast<char>(fields[0]), ev)) {
                    continue;  // shift, caps lock and other keys that type nothing
                }
            } else {
                ev.type = kind == kMove         ? InputEvent::Type::MouseMove
                          : kind == kButtonDown ? InputEvent::Type::MouseDown
                                                : InputEvent::Type::MouseUp;
                // The page gives canvas pixels, which are the frame's own.
                ev.x = std::clamp(fields[2], 0, std::max(shown_.width - 1, 0));
                ev.y = std::clamp(fields[3], 0, std::max(shown_.height - 1, 0));
                ev.button = fields[4];
            }
            events_.push_back(ev);
        }
    }

    // The page names special keys as the DOM does and gives printable ones as the character
    // a US keyboard types (shift applied), also with ctrl or alt held.
    static bool KeyFromName(std::string_view name, char ch, InputEvent& ev) {
        for (const KeyName& k : kSpecialKeys) {
            if (k.dom == name) {
                ev.key = k.key;
                ev.ch = k.ch;
                return true;
            }
        }
        if (ch < 0x21 || ch > 0x7E) {
            return false;
        }
        ev.key = Key::Char;
        ev.ch = ch;
        return true;
    }

    uint64_t lastPresent_ = 0;
    int unchangedWaits_ = 0;
    Frame frame_;
    Frame shown_;
    std::deque<InputEvent> events_;
};

}  // namespace

std::unique_ptr<Presenter> CreateWindowPresenter(const std::string& /*title*/,
                                                 std::string* /*error*/) {
    return std::make_unique<WebPresenter>();
}

}  // namespace host
