// The presenters' common part: when the screen is rendered, compared and drawn, and how waits
// sleep.
#include "platform/host/presenter_core.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace host {
namespace {

// A frame is drawn at most this often while the program computes or polls; its own pace decides
// the rest.
constexpr uint64_t kFrameMicros = 16000;
// The host's events are gathered at most this often while the program polls in a tight loop.
constexpr uint64_t kPumpMicros = 2000;
// A caller that tracks no changes names no deadline for its waits for input. Those sleep short
// while the screen changes between them (it may animate while it looks at the queue), then
// doubling every few unchanged waits up to a long nap. An event ends any wait at once, and the
// screen can only change between waits, which the next one shows, so the naps delay nothing.
constexpr uint64_t kBusyWaitMicros = 20000;
constexpr uint64_t kIdleWaitMicros = 2000000;
constexpr int kWaitsPerDoubling = 4;
constexpr int kMaxDoublings = 8;
// A text cursor is lit and dark by turns this long each, about four blinks a second as on a
// VGA; a wait wakes only at these edges.
constexpr uint64_t kBlinkMicros = 125000;

static bool BlinkLit(uint64_t now) { return (now / kBlinkMicros) % 2 == 0; }

}  // namespace

ChangedRows CompareFrames(const Frame& before, const Frame& now) {
    const int height = std::max(now.height, 0);
    if (before.width != now.width || before.height != now.height || before.aspectX != now.aspectX ||
        before.aspectY != now.aspectY || before.rgb.size() != now.rgb.size()) {
        return {0, height};
    }
    const size_t rowBytes = static_cast<size_t>(std::max(now.width, 0)) * 3;
    if (rowBytes == 0 || now.rgb.size() < rowBytes * static_cast<size_t>(height)) {
        // Not a picture of its stated size: nothing to compare row by row.
        return {0, before.rgb == now.rgb ? 0 : height};
    }
    // Eight bytes at a time: a pointer's move renders the whole screen, and the browser's libc
    // compares byte by byte.
    auto rowSame = [&](int y) {
        const uint8_t* a = before.rgb.data() + static_cast<size_t>(y) * rowBytes;
        const uint8_t* b = now.rgb.data() + static_cast<size_t>(y) * rowBytes;
        size_t i = 0;
        for (; i + 8 <= rowBytes; i += 8) {
            uint64_t wa = 0, wb = 0;
            std::memcpy(&wa, a + i, 8);
            std::memcpy(&wb, b + i, 8);
            if (wa != wb) {
                return false;
            }
        }
        return std::memcmp(a + i, b + i, rowBytes - i) == 0;
    };
    int top = 0;
    int bottom = height;
    while (top < bottom && rowSame(top)) {
        ++top;
    }
    while (bottom > top && rowSame(bottom - 1)) {
        --bottom;
    }
    return top < bottom ? ChangedRows{top, bottom} : ChangedRows{};
}

void PresenterCore::Show(const RenderFn& render, uint64_t generation) {
    const uint64_t now = MonotonicMicros();
    if (now - lastPump_ >= kPumpMicros) {
        lastPump_ = now;
        Pump();
    }
    if (now - lastPresent_ >= kFrameMicros) {
        Present(render, generation);
        GiveTurn();
        Pump();
    }
}

bool PresenterCore::PollEvent(InputEvent& event) {
    if (events_.empty()) {
        const uint64_t now = MonotonicMicros();
        if (now - lastPump_ >= kPumpMicros) {
            lastPump_ = now;
            Pump();
        }
    }
    if (events_.empty()) {
        return false;
    }
    event = std::move(events_.front());
    events_.pop_front();
    return true;
}

void PresenterCore::WaitForInput(const RenderFn& render) {
    if (Present(render, kUntracked)) {
        unchangedWaits_ = 0;
    }
    const int doublings = std::min(unchangedWaits_ / kWaitsPerDoubling, kMaxDoublings);
    const uint64_t wait = std::min(kBusyWaitMicros << doublings, kIdleWaitMicros);
    SleepUntil(MonotonicMicros() + wait);
    unchangedWaits_ = events_.empty() ? unchangedWaits_ + 1 : 0;
}

void PresenterCore::AwaitInput(const RenderFn& render, uint64_t generation,
                               uint64_t deadlineMicros) {
    Present(render, generation);
    SleepUntil(deadlineMicros);
}

void PresenterCore::AwaitTime(const RenderFn& render, uint64_t generation,
                              uint64_t deadlineMicros) {
    Present(render, generation);
    SleepUntil(deadlineMicros);
}

bool PresenterCore::Present(const RenderFn& render, uint64_t generation) {
    lastPresent_ = MonotonicMicros();
    if (!CanShow()) {
        return false;  // rendered once somebody can see it
    }
    const bool moved = generation == kUntracked || generation != shownGeneration_ || !drawn_;
    shownGeneration_ = generation;
    bool changed = false;
    if (moved && render) {
        render(next_);
        if (next_.width > 0 && next_.height > 0) {
            const ChangedRows rows = CompareFrames(frame_, next_);
            if (rows.Empty() && next_.cursor != frame_.cursor) {
                frame_.cursor = next_.cursor;  // drawn again with the cursor where it is now
                dirty_ = true;
                changed = true;
            }
            if (!drawn_ || !rows.Empty()) {
                std::swap(frame_, next_);
                if (undrawn_.Empty()) {
                    undrawn_ = rows;
                } else if (!rows.Empty()) {
                    undrawn_.top = std::min(undrawn_.top, rows.top);
                    undrawn_.bottom =
                        std::min(std::max(undrawn_.bottom, rows.bottom), frame_.height);
                }
                dirty_ = true;
                changed = true;
            }
        }
    }
    RedrawIfNeeded();
    return changed;
}

void PresenterCore::RedrawIfNeeded() {
    const bool lit = frame_.cursor.shown && BlinkLit(MonotonicMicros());
    if (!(dirty_ || lit != cursorDrawnLit_ || DisplayNeedsDrawing()) || !CanShow()) {
        return;
    }
    if (frame_.width <= 0 || frame_.height <= 0) {
        return;
    }
    dirty_ = false;
    drawn_ = true;
    const ChangedRows rows = undrawn_;
    undrawn_ = {};
    cursorDrawnLit_ = lit;
    Draw(frame_, rows, lit);
}

void PresenterCore::Invalidate() {
    undrawn_ = {0, std::max(frame_.height, 0)};
    dirty_ = true;
}

// Sleeps on the host's events until input is gathered or the deadline passes. A display that
// needs drawing again meanwhile is drawn from the picture already rendered.
void PresenterCore::SleepUntil(uint64_t deadlineMicros) {
    Pump();
    while (events_.empty()) {
        RedrawIfNeeded();
        const uint64_t now = MonotonicMicros();
        if (now >= deadlineMicros) {
            break;
        }
        uint64_t left = deadlineMicros - now;
        if (frame_.cursor.shown) {
            // Awake at the cursor's next edge, just past it.
            left = std::min(left, kBlinkMicros - now % kBlinkMicros + 1);
        }
        SleepOnHost(left);
        Pump();
    }
    lastPump_ = MonotonicMicros();
}

void PresenterCore::Push(InputEvent event) { events_.push_back(std::move(event)); }

void PresenterCore::TellPointerInside(bool inside) {
    TellChange(pointerInside_, inside, InputEvent::Type::PointerEntered,
               InputEvent::Type::PointerLeft);
}

void PresenterCore::TellFocus(bool focused) {
    TellChange(focused_, focused, InputEvent::Type::FocusGained, InputEvent::Type::FocusLost);
}

void PresenterCore::TellChange(bool& state, bool now, InputEvent::Type on, InputEvent::Type off) {
    if (state == now) {
        return;
    }
    state = now;
    InputEvent ev;
    ev.type = now ? on : off;
    Push(std::move(ev));
}

}  // namespace host
