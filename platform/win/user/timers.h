// Timers (timers.cpp). Programs never include this.
#pragma once

#include <functional>

#include "platform/win/windows.h"

namespace win::detail {

// Timers (timers.cpp), all on TickCount's clock: the program's (SetTimer) and the layer's own.
// The earliest tick at which any timer comes due (now when one is overdue); false when none
// is set.
bool NextTimerDue(DWORD& tick);
// A program timer that has come due, as its WM_TIMER (the next due a period from now).
bool TakeDueTimer(MSG& msg);
// Calls the procedure of the timer a WM_TIMER came from; false when it has none.
bool CallTimerProc(const MSG& msg);
void KillTimersOf(HWND hwnd);
// The layer's own timers call back from the waits for input once due, every `elapse`
// milliseconds until stopped; a callback that draws says so with ScreenChanged.
using LayerTimerFn = std::function<void()>;
int StartLayerTimer(DWORD elapse, LayerTimerFn fire);
void RestartLayerTimer(int key, DWORD elapse);  // due `elapse` from now, then every `elapse`
void StopLayerTimer(int key);
bool FireDueLayerTimers();  // whether any fired
void ResetTimers();

}  // namespace win::detail
