// The desktop's state as the units that share it see it: the screen, the presenter it is shown
// through, the message queue, and what the input of the real computer (or the key script) has
// left behind (the mouse, the modifier keys, the left button). Programs never include this.
#pragma once

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "platform/host/presenter.h"
#include "platform/win/gdi/canvas.h"
#include "platform/win/user/desktop.h"

namespace win::detail {

struct Desktop {
    bool ready = false;
    std::string programName = "Lookit";  // the presenter's title
    // The screen with the pointer and any tracking outline over it, kept between renders so a
    // render reuses its memory.
    Surface shown;
    std::unique_ptr<host::Presenter> presenter;
    bool haveScript = false;
    // A posted message keeps the modifier keys held when it was posted: GetKeyState answers with
    // those of the message last taken from the queue, as Windows did, so a Shift+Home typed and
    // released before the program reads it still arrives shifted.
    struct Queued {
        MSG msg;
        uint8_t mods = 0;         // held now, as the input arrives
        uint8_t messageMods = 0;  // held when the message last taken was posted
    };
    std::deque<Queued> queue;
    bool quit = false;
    bool ending = false;
    int idleWaits = 0;
    InputHook* hook = nullptr;
    POINT mouse;
    bool mouseSeen = false;
    bool lbutton = false;
    // The host's pointer is outside the screen shown (the layer's own is hidden meanwhile), and
    // whether the host window has the keyboard focus (without it captions show inactive).
    bool pointerOutside = false;
    // The last click on a caption, for telling a double click.
    HWND captionClicked = 0;
    DWORD captionTick = 0;
    POINT captionPoint{};
    bool hostFocus = true;
    uint8_t mods = 0;               // held now, as the input arrives
    uint8_t messageMods = 0;        // held when the message last taken was posted
    bool altAlone = false;          // Alt is down and nothing else was pressed since
    bool altReleasedAlone = false;  // the last key released was such an Alt
    DWORD virtualTicks = 0;
    ClockFn clock = nullptr;  // a test's clock
    // Moves whenever the screen may have changed (never 0: the presenter's "untracked").
    uint64_t generation = 1;
    std::vector<uint8_t> rgb;
};

}  // namespace win::detail
