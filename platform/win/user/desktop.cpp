// The desktop: the screen's pixels, the presenter that shows them (a window on the real
// computer, or headless with a key script and screenshots), the waits in which the program
// gets its input, and virtual time while it runs headless.
#include <algorithm>
#include <cstdio>

#include "platform/host/settings.h"
#include "platform/win/dos_names.h"
#include "platform/win/gdi/canvas.h"
#include "platform/win/gdi/gdi.h"
#include "platform/win/gdi/geometry.h"
#include "platform/win/user/caret.h"
#include "platform/win/user/cursors.h"
#include "platform/win/user/desktop.h"
#include "platform/win/user/desktop_state.h"
#include "platform/win/user/menus.h"
#include "platform/win/user/timers.h"
#include "platform/win/user/window.h"
#include "platform/win/windows.h"

namespace win {
namespace detail {

// Headless without a key script every wait is answered with Enter; a program whose windows
// do not react to that would wait for ever, so its run ends after this many waits in a row
// in which no window came or went.
constexpr int kMaxIdleWaitsWithoutScript = 20;
// Virtual time of a headless wait: each wait for input (one script step) lasts this long, so a
// run with timers is the same at every run.
constexpr DWORD kTicksPerIdleWait = 100;
// A window's wait with no timer due still wakes this often, in case the host missed telling.
constexpr uint64_t kSafetyWaitMicros = 1000000;
constexpr uint64_t kMicrosPerTick = 1000;
constexpr int kMinScreenSide = 64;
constexpr int kMaxScreenSide = 8192;

Desktop& TheDesktop() {
    static Desktop d;
    if (!d.ready) {
        d.ready = true;
        const host::Settings& s = host::GetSettings();
        int w = std::clamp(s.screenWidth, kMinScreenSide, kMaxScreenSide);
        int h = std::clamp(s.screenHeight, kMinScreenSide, kMaxScreenSide);
        DisplaySurface().Resize(w, h, colors::kDesktop);
        d.mouse.x = static_cast<int16_t>(w / 2);
        d.mouse.y = static_cast<int16_t>(h / 2);
        RegisterSystemClasses();
    }
    return d;
}

Surface& Screen() {
    TheDesktop();
    return DisplaySurface();
}
int ScreenWidth() { return Screen().width; }
int ScreenHeight() { return Screen().height; }
POINT MousePos() { return TheDesktop().mouse; }
bool HostHasFocus() { return TheDesktop().hostFocus; }
bool RunEnding() { return TheDesktop().ending; }
void NoteProgress() { TheDesktop().idleWaits = 0; }
void SetInputHook(InputHook* hook) { TheDesktop().hook = hook; }
void ScreenChanged() { ++TheDesktop().generation; }

namespace {

// The presenter, made on first use from the settings when no test handed one in.
host::Presenter& ThePresenter() {
    Desktop& d = TheDesktop();
    if (!d.presenter) {
        d.presenter = host::CreatePresenter(host::GetSettings(), d.programName);
        d.haveScript = host::GetSettings().keys.has_value();
        d.presenter->SetOwnPointer(true);  // the desktop draws its own arrow
    }
    return *d.presenter;
}

host::RenderFn Renderer() {
    // The frame's own buffer is drawn into: a caret's blink renders the desktop twice a second,
    // and a new buffer each time would be allocated and cleared for nothing.
    return [](host::Frame& frame) {
        int w = 0, h = 0;
        RenderDesktop(frame.rgb, w, h);
        frame.width = w;
        frame.height = h;
    };
}

}  // namespace

bool WaitForInputAndTranslate() {
    Desktop& d = TheDesktop();
    if (d.ending) {
        return false;
    }
    UpdateNonClient();
    host::Presenter& p = ThePresenter();
    if (p.Headless() && !d.haveScript) {
        if (++d.idleWaits > kMaxIdleWaitsWithoutScript) {
            std::fprintf(
                stderr,
                "no key script: ending the program after %d waits in which nothing happened\n",
                kMaxIdleWaitsWithoutScript);
            d.ending = true;
            return false;
        }
    }
    ServeCaret();
    uint64_t deadline = host::MonotonicMicros() + kSafetyWaitMicros;
    DWORD due = 0;
    if (NextTimerDue(due)) {
        const uint64_t left = static_cast<uint32_t>(due - TickCount()) * kMicrosPerTick;
        deadline = std::min(deadline, host::MonotonicMicros() + left);
    }
    p.AwaitInput(Renderer(), d.generation, deadline);
    d.virtualTicks += kTicksPerIdleWait;
    host::InputEvent ev;
    while (p.PollEvent(ev)) {
        TranslateInput(ev);
    }
    FireDueLayerTimers();
    if (p.QuitRequested()) {
        d.ending = true;
    }
    return !d.ending;
}

void EndProgram() {
    Desktop& d = TheDesktop();
    UpdateNonClient();
    ThePresenter().ProgramEnded(Renderer());
    d.ending = false;
    d.quit = false;
    d.queue.clear();
}

DWORD TickCount() {
    Desktop& d = TheDesktop();
    if (d.clock) {
        return d.clock();
    }
    if (d.presenter && d.presenter->Headless()) {
        return d.virtualTicks;
    }
    return static_cast<DWORD>(host::MonotonicMicros() / 1000);
}

void RenderDesktop(std::vector<uint8_t>& rgb, int& width, int& height) {
    Desktop& d = TheDesktop();
    width = DisplaySurface().width;
    height = DisplaySurface().height;
    rgb.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 3);
    Surface& shown = d.shown;
    shown = DisplaySurface();
    DrawTrackingOutline(shown);
    HCURSOR cur = CurrentCursor();
    bool wait = cur && cur == LoadCursor(0, IDC_WAIT);
    POINT at = d.mouse;
    HCURSOR shape = 0;
    if (!wait && PointerOverride(shape, at)) {
        cur = shape;
    }
    if ((d.mouseSeen || wait || PointerPlaced()) && cur && !d.pointerOutside) {
        if (const IconImage* img = FindIcon(cur)) {
            Canvas c;
            c.surface = &shown;
            c.clip = {Box{0, 0, width, height}};
            DrawIconImage(c, at.x - img->hotX, at.y - img->hotY, *img);
        }
    }
    uint8_t* to = rgb.data();
    const Pixel* from = shown.px.data();
    const size_t count = std::min(shown.px.size(), rgb.size() / 3);
    for (size_t i = 0; i < count; ++i, to += 3) {
        const Pixel p = from[i];
        to[0] = static_cast<uint8_t>(p >> 16);
        to[1] = static_cast<uint8_t>(p >> 8);
        to[2] = static_cast<uint8_t>(p);
    }
}

}  // namespace detail

using namespace detail;

void BeginProgram(LPCSTR name) {
    Desktop& d = TheDesktop();
    if (name && *name && !d.presenter) {
        d.programName = name;
    }
}

void FinishProgram() {
    UnregisterProgramClasses();
    EndProgram();
}

BOOL GetCursorPos(POINT* point) {
    if (!point) {
        return FALSE;
    }
    *point = MousePos();
    return TRUE;
}

void MessageBeep(UINT /*type*/) {}

void UsePresenter(std::unique_ptr<host::Presenter> presenter, bool haveScript) {
    Desktop& d = TheDesktop();
    d.presenter = std::move(presenter);
    d.haveScript = haveScript;
    d.idleWaits = 0;
    if (d.presenter) {
        d.presenter->SetOwnPointer(true);
    }
}

void UseClock(ClockFn clock) { TheDesktop().clock = clock; }

void ResetDesktop() {
    Desktop& d = TheDesktop();
    DestroyAllWindows();
    UnregisterProgramClasses();
    DestroyAllMenus();
    ResetCursorsAndIcons();
    ResetGdi();
    ResetCaret();
    ResetTracking();
    ResetTimers();
    SetCurrentDosDirectory(DosPath({}));
    d.queue.clear();
    d.quit = false;
    d.ending = false;
    d.idleWaits = 0;
    d.hook = nullptr;
    d.mouseSeen = false;
    d.lbutton = false;
    d.pointerOutside = false;
    d.captionClicked = 0;
    d.hostFocus = true;
    d.mods = 0;
    d.messageMods = 0;
    d.presenter.reset();
    d.clock = nullptr;
    d.programName = "Lookit";
    ResetDrops();
    SetDriveRoot("");
    d.ready = false;
    TheDesktop();
}

DesktopPixels CaptureDesktop() {
    Desktop& d = TheDesktop();
    UpdateNonClient();
    int w = 0, h = 0;
    RenderDesktop(d.rgb, w, h);
    return DesktopPixels{w, h, d.rgb.data()};
}

COLORREF ScreenPixel(int x, int y) {
    Surface& s = Screen();
    if (x < 0 || y < 0 || x >= s.width || y >= s.height) {
        return 0;
    }
    return ToColorRef(s.Row(y)[x]);
}
}  // namespace win
