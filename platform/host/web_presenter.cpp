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
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/host/presenter.h"
#include "platform/host/presenter_core.h"
#include "platform/host/scale.h"
#include "platform/host/window_presenter.h"

// The canvas shows the picture (width x height RGBA pixels) at cssWidth x cssHeight device
// pixels; the screen it came from is frameWidth x frameHeight, which the page maps the mouse into.
// Only rows top to bottom (exclusive) of the picture differ from the one the canvas has.
// clang-format off
EM_JS(void, pcxkit_web_present, (const uint8_t* rgba, int width, int height, int cssWidth,
                                 int cssHeight, int frameWidth, int frameHeight, int top,
                                 int bottom), {
    if (Module.pcxkitPresent) {
        Module.pcxkitPresent(new Uint8ClampedArray(HEAPU8.buffer, rgba, width * height * 4), width,
                             height, cssWidth, cssHeight, frameWidth, frameHeight, top, bottom);
    }
});
// clang-format on

// The room the page gives the picture, in device pixels, into out[0] and out[1]; returns a count
// that moves whenever the room changes.
// clang-format off
EM_JS(int, pcxkit_web_room, (int* out), {
    const room = Module.pcxkitRoom ? Module.pcxkitRoom() : { width: 0, height: 0, version: 0 };
    HEAP32[(out >> 2) + 0] = room.width | 0;
    HEAP32[(out >> 2) + 1] = room.height | 0;
    return room.version | 0;
});
// clang-format on

// Whether the browser's own pointer shows over the picture.
// clang-format off
EM_JS(void, pcxkit_web_own_pointer, (int own), {
    if (Module.pcxkitOwnPointer) {
        Module.pcxkitOwnPointer(!!own);
    }
});
// clang-format on

// Takes the page's next input event: returns 0 when there is none, else its kind (1 key down,
// 2 key up, 3 move, 4 button down, 5 button up, 6 the pointer left the picture, 7 it came back,
// 8 the page lost the keyboard focus, 9 it has it again) with the rest in out[] (char,
// modifiers, x, y, button) and the key's DOM name in name.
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

// Sleeps until the page has an input event, its room for the picture changes or the time is up.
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

constexpr int kEventNameSize = 32;

enum EventKind {
    kNone = 0,
    kKeyDown = 1,
    kKeyUp = 2,
    kMove = 3,
    kButtonDown = 4,
    kButtonUp = 5,
    kPointerLeft = 6,
    kPointerEntered = 7,
    kFocusLost = 8,
    kFocusGained = 9,
};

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

class WebPresenter final : public PresenterCore {
public:
    // The page gets a turn before the program goes on to set up its screen, and again before
    // the first picture is drawn: starting a program is then three shorter tasks for the
    // browser rather than one long one.
    explicit WebPresenter(const Settings& settings)
        : squarePixels_(settings.aspect == Aspect::Square) {
        pcxkit_web_yield();
    }

    ~WebPresenter() override { pcxkit_web_own_pointer(0); }

    // The canvas is exactly the picture, so hiding the page's pointer over it hides it over the
    // picture alone; the bars around it and the rest of the page keep it.
    void SetOwnPointer(bool own) override {
        if (own != ownPointer_) {
            ownPointer_ = own;
            pcxkit_web_own_pointer(own ? 1 : 0);
        }
    }

    bool QuitRequested() const override { return false; }

protected:
    // Every wait hands the browser its turn: timers count in milliseconds, and the last of a
    // retrace is waited out in turns.
    void SleepOnHost(uint64_t micros) override {
        if (micros < 1000) {
            pcxkit_web_yield();
        } else {
            pcxkit_web_wait(static_cast<int>(std::min<uint64_t>(micros / 1000, 1u << 30)));
        }
    }

    void GiveTurn() override { pcxkit_web_yield(); }

    // A change of the page's room for the picture is drawn from the picture already rendered.
    bool DisplayNeedsDrawing() override {
        int room[2] = {};
        return Drawn() && pcxkit_web_room(room) != roomVersion_;
    }

    // The picture goes where the window presenter would put it, with PCXKIT_SCALE=integer, in a
    // window the size of the page's room: whole multiples stay crisp, the monitor's shape is kept,
    // a picture larger than the room is scaled down with filtering. A whole multiple on both axes
    // is left to the canvas, whose pixelated scaling repeats pixels exactly as the scaler would
    // (the axes may differ: 320 x 200 shown at 1600 x 1200), and so is shrinking, which the canvas
    // filters at no cost to the program: a pointer moving over a shrunk desktop then redraws the
    // few rows it changed, not the whole picture. Other enlargements (the shape of a monitor whose
    // pixels are not square) are resampled here.
    void Draw(const Frame& frame, ChangedRows changed, bool cursorLit) override {
        // The first picture waits for a turn of its own (see the constructor).
        if (!drewOnce_) {
            drewOnce_ = true;
            pcxkit_web_yield();
        }
        int room[2] = {};
        roomVersion_ = pcxkit_web_room(room);
        int outW = room[0];
        int outH = room[1];
        if (outW <= 0 || outH <= 0) {
            DisplaySize(frame, squarePixels_, outW, outH);
        }
        const Placement p = PlacePicture(frame, squarePixels_, Scale::Integer, outW, outH);
        const bool whole = p.w > 0 && p.h > 0 && p.w % frame.width == 0 && p.h % frame.height == 0;
        const bool shrunk = p.w < frame.width || p.h < frame.height;
        // The cursor's rows, where it is and where it was drawn last, are drawn again: it blinks
        // and moves without a pixel of the screen changing.
        const TextCursor drawn = drawnCursor_;
        for (const TextCursor* c : {&drawn, &frame.cursor}) {
            if (c->shown) {
                const int top = std::clamp(c->y, 0, frame.height);
                const int bottom = std::clamp(c->y + c->h, 0, frame.height);
                changed = changed.Empty() ? ChangedRows{top, bottom}
                                          : ChangedRows{std::min(changed.top, top),
                                                        std::max(changed.bottom, bottom)};
            }
        }
        drawnCursor_ = frame.cursor;
        // The page shows pictures only, so the cursor is drawn into a copy of the frame. The copy
        // is kept: only the changed rows (the cursor's among them) are copied into it again, so
        // a blink costs the cursor's rows and not the whole screen.
        if (shown_.width != frame.width || shown_.height != frame.height ||
            shown_.rgb.size() != frame.rgb.size()) {
            shown_ = frame;
            changed = {0, frame.height};
        } else if (!changed.Empty()) {
            const size_t rowBytes = static_cast<size_t>(frame.width) * 3;
            std::copy(frame.Row(changed.top),
                      frame.Row(changed.top) +
                          rowBytes * static_cast<size_t>(changed.bottom - changed.top),
                      shown_.Row(changed.top));
        }
        shown_.aspectX = frame.aspectX;
        shown_.aspectY = frame.aspectY;
        shown_.cursor = frame.cursor;
        if (cursorLit) {
            const TextCursor& c = frame.cursor;
            for (int y = std::max(c.y, 0); y < std::min(c.y + c.h, frame.height); ++y) {
                for (int x = std::max(c.x, 0); x < std::min(c.x + c.w, frame.width); ++x) {
                    uint8_t* px = shown_.Row(y) + static_cast<size_t>(x) * 3;
                    px[0] = c.rgb[0];
                    px[1] = c.rgb[1];
                    px[2] = c.rgb[2];
                }
            }
        }
        const Frame* picture = &shown_;
        if (!whole && !shrunk && p.w > 0 && p.h > 0) {
            // The resampled picture of the last draw is kept: when it was made from a frame of
            // this size for this room, only the rows that changed are made again (a blinking
            // cursor at a prompt would otherwise resample the whole screen four times a second).
            if (scaledFor_ == roomVersion_ && scaledFrom_ == std::pair(frame.width, frame.height)) {
                const auto rows =
                    ScaleFrameRows(shown_, p.w, p.h, scaled_, changed.top, changed.bottom);
                changed = {rows.first, rows.second};
            } else {
                ScaleFrame(shown_, p.w, p.h, scaled_);
                changed = {0, scaled_.height};
            }
            scaledFor_ = roomVersion_;
            scaledFrom_ = {frame.width, frame.height};
            picture = &scaled_;
        } else {
            scaledFor_ = -1;
        }
        // The canvas takes RGBA: the changed rows are converted here, so the page hands the
        // memory to the canvas as it is rather than converting pixels in script.
        const size_t pixels = static_cast<size_t>(picture->width) * picture->height;
        if (rgba_.size() != pixels * 4) {
            rgba_.assign(pixels * 4, 0xFF);
            changed = {0, picture->height};
        }
        if (!changed.Empty()) {
            const size_t from = static_cast<size_t>(changed.top) * picture->width;
            const size_t to = static_cast<size_t>(changed.bottom) * picture->width;
            const uint8_t* in = picture->rgb.data() + from * 3;
            uint8_t* out = rgba_.data() + from * 4;
            for (size_t i = from; i < to; ++i, in += 3, out += 4) {
                out[0] = in[0];
                out[1] = in[1];
                out[2] = in[2];
            }
        }
        pcxkit_web_present(rgba_.data(), picture->width, picture->height, std::max(p.w, 1),
                           std::max(p.h, 1), frame.width, frame.height, changed.top,
                           changed.bottom);
    }

    void Pump() override {
        int fields[5] = {};
        char name[kEventNameSize] = {};
        for (;;) {
            const int kind = pcxkit_web_next_event(fields, name, kEventNameSize);
            if (kind == kNone) {
                return;
            }
            InputEvent ev;
            ev.mods = static_cast<uint8_t>(fields[1]);
            if (kind >= kPointerLeft && kind <= kFocusGained) {
                const bool pointer = kind == kPointerLeft || kind == kPointerEntered;
                const bool now = kind == kPointerEntered || kind == kFocusGained;
                if (pointer) {
                    TellPointerInside(now);
                } else {
                    TellFocus(now);
                }
                continue;
            }
            if (kind == kKeyDown || kind == kKeyUp) {
                ev.type = kind == kKeyDown ? InputEvent::Type::KeyDown : InputEvent::Type::KeyUp;
                if (!KeyFromName(name, static_cast<char>(fields[0]), ev)) {
                    continue;  // shift, caps lock and other keys that type nothing
                }
            } else {
                ev.type = kind == kMove         ? InputEvent::Type::MouseMove
                          : kind == kButtonDown ? InputEvent::Type::MouseDown
                                                : InputEvent::Type::MouseUp;
                // The page gives the screen's own pixels.
                ev.x = std::clamp(fields[2], 0, std::max(Picture().width - 1, 0));
                ev.y = std::clamp(fields[3], 0, std::max(Picture().height - 1, 0));
                ev.button = fields[4];
            }
            Push(std::move(ev));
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

    bool squarePixels_ = false;
    bool ownPointer_ = false;
    // The picture as the canvas has it (the cursor drawn in while lit), and as resampled for the
    // canvas; the cursor last drawn.
    Frame shown_;
    TextCursor drawnCursor_;
    Frame scaled_;
    // The picture as the canvas takes it, four bytes a pixel (the fourth always opaque).
    std::vector<uint8_t> rgba_;
    // What scaled_ was made for: the room's version (-1: nothing kept) and the frame's size.
    int scaledFor_ = -1;
    std::pair<int, int> scaledFrom_;
    int roomVersion_ = -1;
    bool drewOnce_ = false;
};

}  // namespace

std::unique_ptr<Presenter> CreateWindowPresenter(const std::string& /*title*/,
                                                 const Settings& settings, std::string* /*error*/) {
    return std::make_unique<WebPresenter>(settings);
}

std::unique_ptr<Presenter> CreateWindowPresenter(const std::string& title, std::string* error) {
    return CreateWindowPresenter(title, Settings{}, error);
}

}  // namespace host
