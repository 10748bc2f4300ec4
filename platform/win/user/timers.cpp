// Timers on the desktop's clock (TickCount: real milliseconds in a window, the virtual time of
// the waits headless): the program's, set with SetTimer and handed out as WM_TIMER by
// GetMessage when nothing else is waiting, and the layer's own (the repeat of a held scroll
// bar, the caret's blink), which call back from the waits. The earliest due time of either
// ends a wait for input, so a program with nothing due sleeps.
#include <map>
#include <utility>
#include <vector>

#include "platform/win/user/desktop.h"
#include "platform/win/user/timers.h"
#include "platform/win/user/window.h"
#include "platform/win/windows.h"

namespace win {
namespace detail {

namespace {

struct ProgramTimer {
    UINT elapse = 0;
    DWORD due = 0;
    TIMERPROC proc = nullptr;
};

struct LayerTimer {
    DWORD elapse = 0;
    DWORD due = 0;
    LayerTimerFn fire;
};

// Program timers without a window get ids from here, as the system handed them out.
constexpr UINT kFirstWindowlessId = 0x7F00;

struct Timers {
    std::map<std::pair<HWND, UINT>, ProgramTimer> program;
    std::map<int, LayerTimer> layer;
    int nextLayerKey = 1;
    UINT nextWindowlessId = kFirstWindowlessId;
};

Timers& All() {
    static Timers t;
    return t;
}

// Whether tick `due` has come on a clock that wraps after 49 days.
bool Reached(DWORD now, DWORD due) { return static_cast<int32_t>(now - due) >= 0; }

}  // namespace

bool NextTimerDue(DWORD& tick) {
    bool any = false;
    const DWORD now = TickCount();
    auto consider = [&](DWORD due) {
        if (!any || static_cast<int32_t>(due - tick) < 0) {
            tick = due;
        }
        any = true;
    };
    for (const auto& [key, t] : All().program) {
        consider(t.due);
    }
    for (const auto& [key, t] : All().layer) {
        consider(t.due);
    }
    if (any && Reached(now, tick)) {
        tick = now;
    }
    return any;
}

bool TakeDueTimer(MSG& msg) {
    const DWORD now = TickCount();
    for (auto& [key, t] : All().program) {
        if (!Reached(now, t.due)) {
            continue;
        }
        // However late, one WM_TIMER: the next comes a whole period from now.
        t.due = now + t.elapse;
        msg = MSG{};
        msg.hwnd = key.first;
        msg.message = WM_TIMER;
        msg.wParam = key.second;
        msg.time = now;
        msg.pt = MousePos();
        return true;
    }
    return false;
}

bool CallTimerProc(const MSG& msg) {
    auto it = All().program.find({msg.hwnd, static_cast<UINT>(msg.wParam)});
    if (msg.message != WM_TIMER || it == All().program.end() || !it->second.proc) {
        return false;
    }
    it->second.proc(msg.hwnd, WM_TIMER, static_cast<UINT>(msg.wParam), msg.time);
    return true;
}

void KillTimersOf(HWND hwnd) {
    auto& program = All().program;
    for (auto it = program.begin(); it != program.end();) {
        it = it->first.first == hwnd ? program.erase(it) : std::next(it);
    }
}

int StartLayerTimer(DWORD elapse, LayerTimerFn fire) {
    Timers& t = All();
    const int key = t.nextLayerKey++;
    t.layer[key] = LayerTimer{elapse, TickCount() + elapse, std::move(fire)};
    return key;
}

void RestartLayerTimer(int key, DWORD elapse) {
    auto it = All().layer.find(key);
    if (it != All().layer.end()) {
        it->second.elapse = elapse;
        it->second.due = TickCount() + elapse;
    }
}

void StopLayerTimer(int key) { All().layer.erase(key); }

bool FireDueLayerTimers() {
    const DWORD now = TickCount();
    std::vector<int> due;
    for (const auto& [key, t] : All().layer) {
        if (Reached(now, t.due)) {
            due.push_back(key);
        }
    }
    // A callback may stop or start timers, its own included: each is looked up again.
    for (int key : due) {
        auto it = All().layer.find(key);
        if (it == All().layer.end()) {
            continue;
        }
        it->second.due = now + it->second.elapse;
        LayerTimerFn fire = it->second.fire;
        fire();
    }
    return !due.empty();
}

void ResetTimers() {
    Timers& t = All();
    t.program.clear();
    t.layer.clear();
    t.nextWindowlessId = kFirstWindowlessId;
}

}  // namespace detail

using namespace detail;

UINT SetTimer(HWND window, UINT id, UINT elapse, TIMERPROC proc) {
    if (window && !FindWindow(window)) {
        return 0;
    }
    Timers& t = All();
    if (!window) {
        if (!proc) {
            return 0;  // nobody to tell
        }
        id = t.nextWindowlessId++;
        if (t.nextWindowlessId == 0) {
            t.nextWindowlessId = kFirstWindowlessId;
        }
    }
    // A period of 0 comes due at every chance, as a very short one did.
    t.program[{window, id}] = ProgramTimer{elapse, TickCount() + elapse, proc};
    return window ? 1 : id;
}

BOOL KillTimer(HWND window, UINT id) { return All().program.erase({window, id}) ? TRUE : FALSE; }

}  // namespace win
