// Choosing the presenter and the kind of time for a run.
#include "platform/host/presenter.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include "platform/host/window_presenter.h"

namespace host {
namespace {

constexpr int kExitNoWindow = 2;
// How long a presenter that knows no better sleeps at a time while the program waits for time.
constexpr uint64_t kTimeSliceMicros = 10000;

static std::unique_ptr<Presenter> HeadlessFromSettings(const Settings& settings) {
    std::vector<ScriptStep> script;
    if (settings.keys) {
        // The script was checked when the settings were read; a test that overrides them
        // with a broken one is stopped the same way a bad environment is.
        std::string error;
        std::optional<std::vector<ScriptStep>> parsed = ParseKeyScript(*settings.keys, &error);
        if (!parsed) {
            std::fprintf(stderr, "PCXKIT_KEYS: %s\n", error.c_str());
            std::fflush(stderr);
            std::exit(kExitNoWindow);
        }
        script = std::move(*parsed);
    }
    return CreateHeadlessPresenter(std::move(script), settings.keys.has_value(), settings.shotsDir);
}

}  // namespace

void Presenter::Show(const RenderFn& render, uint64_t /*generation*/) { Refresh(render); }

void Presenter::AwaitInput(const RenderFn& render, uint64_t /*generation*/,
                           uint64_t /*deadlineMicros*/) {
    WaitForInput(render);
}

void Presenter::AwaitTime(const RenderFn& render, uint64_t /*generation*/,
                          uint64_t deadlineMicros) {
    Refresh(render);
    const uint64_t now = MonotonicMicros();
    if (deadlineMicros > now) {
        SleepMicros(std::min(deadlineMicros - now, kTimeSliceMicros));
    }
}

void Presenter::SetOwnPointer(bool /*own*/) {}

void Presenter::AwaitDismissal(const RenderFn& /*render*/) {}

std::unique_ptr<Presenter> CreatePresenter(const Settings& settings, const std::string& title) {
    if (settings.display == Display::Headless) {
        return HeadlessFromSettings(settings);
    }
    std::string error;
    std::unique_ptr<Presenter> window = CreateWindowPresenter(title, settings, &error);
    if (window) {
        return window;
    }
    if (settings.display == Display::Window) {
        std::fprintf(stderr, "PCXKIT_DISPLAY: a window was asked for but cannot be opened: %s\n",
                     error.c_str());
        std::fflush(stderr);
        std::exit(kExitNoWindow);
    }
    // No display was asked for and none is there: run headless without a word.
    return HeadlessFromSettings(settings);
}

bool FastTime(const Settings& settings, bool headless) {
    if (settings.speed) {
        return *settings.speed == Speed::Fast;
    }
    return headless;
}

uint64_t MonotonicMicros() {
    using namespace std::chrono;
    static const steady_clock::time_point start = steady_clock::now();
    return static_cast<uint64_t>(duration_cast<microseconds>(steady_clock::now() - start).count());
}

void SleepMicros(uint64_t micros) {
#ifdef __EMSCRIPTEN__
    // The page has one thread: a sleep hands the browser its turn and comes back on a timer.
    emscripten_sleep(static_cast<unsigned int>((micros + 999) / 1000));
#else
    std::this_thread::sleep_for(std::chrono::microseconds(micros));
#endif
}

}  // namespace host
