// Shows an emulated screen to the person at the real computer: in an SDL2 window, or headless as
// numbered PNG screenshots with a key script answering every wait for input.
//
// The emulated machines (the DOS PC, the Windows desktop) own their pixels; they hand the
// presenter a function that renders the current screen on demand, so a headless run that takes
// no screenshot never renders at all.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/host/input.h"
#include "platform/host/settings.h"

namespace host {

// The hardware cursor of a text screen: a bar of w × h pixels at (x, y) in the cell's colour.
// A window blinks it over the picture; screenshots leave it out.
struct TextCursor {
    bool shown = false;
    int x = 0, y = 0, w = 0, h = 0;
    uint8_t rgb[3] = {};

    bool operator==(const TextCursor&) const = default;
};

// An RGB picture: width × height pixels, 3 bytes each (red, green, blue), rows top down.
struct Frame {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;
    // The shape a monitor gave the picture, as width : height (4 : 3 for the 200-, 350- and
    // 400-line modes, whose pixels were taller than wide); 0 : 0 means square pixels. A window
    // honours it; screenshots stay one pixel per pixel.
    int aspectX = 0;
    int aspectY = 0;
    TextCursor cursor;

    void Resize(int w, int h) {
        width = w;
        height = h;
        rgb.assign(static_cast<size_t>(w) * static_cast<size_t>(h) * 3, 0);
    }
    uint8_t* Row(int y) {
        return rgb.data() + static_cast<size_t>(y) * static_cast<size_t>(width) * 3;
    }
    const uint8_t* Row(int y) const {
        return rgb.data() + static_cast<size_t>(y) * static_cast<size_t>(width) * 3;
    }
};

// Renders the current screen into the frame (resizing it as needed).
using RenderFn = std::function<void(Frame&)>;

// Writes a frame as an 8-bit RGB PNG. Returns false (and says why in *error) on failure.
bool WritePng(const std::string& path, const Frame& frame, std::string* error = nullptr);
// Reads a PNG back (tests compare screenshots with it): RGB, RGBA, palette or gray, any bit
// depth, expanded to 8-bit RGB with alpha dropped.
bool ReadPng(const std::string& path, Frame& frame, std::string* error = nullptr);

// The change count of a screen: a caller that tracks its changes passes a number that moves
// whenever what the screen shows moves (pixels, palette, mode, pointer). kUntracked says the
// caller cannot tell; the presenter then renders and looks for itself.
constexpr uint64_t kUntracked = 0;

class Presenter {
public:
    virtual ~Presenter() = default;

    virtual bool Headless() const = 0;

    // Called whenever the program polls the keyboard or the retrace, or delays: a window shows
    // the screen if it changed (never more than a frame behind) and gathers the real computer's
    // input; headless does nothing.
    virtual void Refresh(const RenderFn& render) = 0;

    // Takes the next input event gathered so far, if any. Non-blocking.
    virtual bool PollEvent(InputEvent& event) = 0;

    // The program waits for input and has none. Headless: writes the next screenshot (when a
    // shots directory is set), then queues the next script step for PollEvent; with the script
    // used up, prints "key script exhausted" to standard error and ends the process with
    // status 3. Without a script every wait is answered at once with an Enter press. Window:
    // shows the screen and blocks until input arrives or a short while has passed.
    virtual void WaitForInput(const RenderFn& render) = 0;

    // The same three for a caller that tracks its changes (see kUntracked): a window renders and
    // draws only when the generation moved or the window itself needs it, and a wait sleeps on
    // the host's events until input or a window event arrives or the deadline (MonotonicMicros)
    // passes, whichever is first. Input gathered is then taken with PollEvent.
    //
    // Show: as Refresh. AwaitInput: the program waits for input (headless: as WaitForInput).
    // AwaitTime: the program waits for a moment (a retrace, the end of a Delay) and any input
    // that arrives meanwhile is gathered; headless it sleeps towards the deadline.
    virtual void Show(const RenderFn& render, uint64_t generation);
    virtual void AwaitInput(const RenderFn& render, uint64_t generation, uint64_t deadlineMicros);
    virtual void AwaitTime(const RenderFn& render, uint64_t generation, uint64_t deadlineMicros);

    // The emulated desktop draws a pointer of its own: a window hides the host's pointer while
    // it is over the picture, and shows it over the bars around it and once the window is gone.
    virtual void SetOwnPointer(bool own);

    // A DOS program has ended and its last screen says how: a window keeps it up until a key or
    // the close button (PCXKIT_STAY=0: not at all), so the last lines can be read. Headless and
    // by default nothing waits.
    virtual void AwaitDismissal(const RenderFn& render);

    // The program is ending: headless writes exit.png (when a shots directory is set).
    virtual void ProgramEnded(const RenderFn& render) = 0;

    // The window was closed by the person (a Quit event was seen).
    virtual bool QuitRequested() const = 0;
};

// Makes the presenter the settings ask for. With PCXKIT_DISPLAY unset it tries a window and
// falls back to headless when no display can be opened.
std::unique_ptr<Presenter> CreatePresenter(const Settings& settings, const std::string& title);

// A headless presenter driven directly by tests: the given script, screenshots into shotsDir.
std::unique_ptr<Presenter> CreateHeadlessPresenter(std::vector<ScriptStep> script, bool haveScript,
                                                   const std::string& shotsDir);

// Whether time is virtual for these settings once the display is known.
bool FastTime(const Settings& settings, bool headless);

// Real time, for the real-speed machine: microseconds from an arbitrary start, and a sleep.
uint64_t MonotonicMicros();
void SleepMicros(uint64_t micros);

}  // namespace host
