// The message queue: messages posted to windows wait here in order; GetMessage hands them out
// and, when the queue is empty, paints what needs painting (WM_PAINT comes last, as it did)
// then hands out the timers that are due, and only then waits for input. Sent messages go straight
// to the window procedure.
#include <algorithm>

#include "platform/win/user/desktop.h"
#include "platform/win/user/desktop_state.h"
#include "platform/win/user/timers.h"
#include "platform/win/user/window.h"
#include "platform/win/windows.h"

namespace win {
namespace detail {

void PostMsg(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    MSG m;
    m.hwnd = hwnd;
    m.message = msg;
    m.wParam = wp;
    m.lParam = lp;
    m.time = TickCount();
    m.pt = TheDesktop().mouse;
    TheDesktop().queue.push_back({m, TheDesktop().mods});
}

void PurgeMessagesFor(HWND hwnd) {
    auto& q = TheDesktop().queue;
    q.erase(std::remove_if(
                q.begin(), q.end(),
                [hwnd](const Desktop::Queued& q) { return q.msg.hwnd == hwnd && hwnd != 0; }),
            q.end());
}

LRESULT SendMsg(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    Window* w = FindWindow(hwnd);
    if (!w || !w->proc) {
        return 0;
    }
    return w->proc(hwnd, msg, wp, lp);
}

}  // namespace detail

using namespace detail;

BOOL PostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (window && !FindWindow(window)) {
        return FALSE;
    }
    PostMsg(window, message, wParam, lParam);
    return TRUE;
}

LRESULT SendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return SendMsg(window, message, wParam, lParam);
}

void PostQuitMessage(int /*exitCode*/) { TheDesktop().quit = true; }

BOOL GetMessage(MSG* msg, HWND /*window*/, UINT /*first*/, UINT /*last*/) {
    Desktop& d = TheDesktop();
    if (!msg) {
        return FALSE;
    }
    for (;;) {
        if (!d.queue.empty()) {
            *msg = d.queue.front().msg;
            d.messageMods = d.queue.front().mods;
            d.queue.pop_front();
            if (msg->message == WM_QUIT) {
                return FALSE;
            }
            ScreenChanged();  // what the program does with it may draw
            return TRUE;
        }
        if (d.quit || d.ending) {
            *msg = MSG{};
            msg->message = WM_QUIT;
            return FALSE;
        }
        UpdateNonClient();
        if (HWND h = NextWindowToPaint()) {
            *msg = MSG{};
            msg->hwnd = h;
            msg->message = WM_PAINT;
            ScreenChanged();
            return TRUE;
        }
        // Timers come last, as they did: after the input and the painting.
        if (TakeDueTimer(*msg)) {
            ScreenChanged();
            return TRUE;
        }
        WaitForInputAndTranslate();
    }
}

BOOL TranslateMessage(const MSG* msg) {
    // Characters are queued with their key presses already, as the keyboard driver gives them.
    return msg && (msg->message == WM_KEYDOWN || msg->message == WM_SYSKEYDOWN) ? TRUE : FALSE;
}

LONG DispatchMessage(const MSG* msg) {
    if (msg && msg->message == WM_TIMER && CallTimerProc(*msg)) {
        return 0;
    }
    if (!msg || !msg->hwnd) {
        return 0;
    }
    return SendMsg(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}
}  // namespace win
