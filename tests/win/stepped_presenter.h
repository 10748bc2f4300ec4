// A presenter for tests that drive the desktop wait by wait: each wait for input moves a test
// clock on by its step's milliseconds and delivers the step's events; the steps used up, the
// run is ended as a closed window ends it. It records what each wait was told and counts the
// frames it would have drawn (one whenever the generation moved), as a window does.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

#include "platform/host/presenter.h"
#include "platform/win/windows.h"

namespace testwin {

struct Step {
    win::DWORD millis = 0;  // how long the wait lasts on the test clock
    host::ScriptStep events;
};

struct Seen {
    uint64_t generation = 0;
    uint64_t deadlineAfter = 0;  // microseconds from the wait's start to its deadline
    win::DWORD clock = 0;        // the test clock as the wait began
};

// The test clock the desktop reads while a SteppedPresenter runs.
inline win::DWORD& TestClock() {
    static win::DWORD now = 0;
    return now;
}
inline win::DWORD ReadTestClock() { return TestClock(); }

class SteppedPresenter : public host::Presenter {
public:
    SteppedPresenter(std::vector<Step> steps, bool headless, std::vector<Seen>* seen, int* frames)
        : steps_(std::move(steps)), headless_(headless), seen_(seen), frames_(frames) {}

    bool Headless() const override { return headless_; }
    void Refresh(const host::RenderFn& render) override { Show(render, host::kUntracked); }
    void Show(const host::RenderFn& render, uint64_t generation) override {
        if (generation == host::kUntracked || generation != shown_) {
            shown_ = generation;
            host::Frame f;
            render(f);
            ++*frames_;
        }
    }
    bool PollEvent(host::InputEvent& event) override {
        if (pending_.empty()) {
            return false;
        }
        event = pending_.front();
        pending_.pop_front();
        return true;
    }
    void WaitForInput(const host::RenderFn& render) override {
        AwaitInput(render, host::kUntracked, host::MonotonicMicros());
    }
    void AwaitInput(const host::RenderFn& render, uint64_t generation,
                    uint64_t deadlineMicros) override {
        if (onWait) {
            onWait();
        }
        const uint64_t now = host::MonotonicMicros();
        seen_->push_back(
            {generation, deadlineMicros > now ? deadlineMicros - now : 0, TestClock()});
        Show(render, generation);
        if (next_ >= steps_.size()) {
            host::InputEvent quit;
            quit.type = host::InputEvent::Type::Quit;
            pending_.push_back(quit);
            return;
        }
        const Step& s = steps_[next_++];
        TestClock() += s.millis;
        pending_.insert(pending_.end(), s.events.begin(), s.events.end());
    }
    void ProgramEnded(const host::RenderFn&) override {}
    bool QuitRequested() const override { return false; }

    std::function<void()> onWait;  // called as each wait begins, the screen up to date

private:
    std::vector<Step> steps_;
    size_t next_ = 0;
    bool headless_ = false;
    std::vector<Seen>* seen_;
    int* frames_;
    uint64_t shown_ = host::kUntracked;
    std::deque<host::InputEvent> pending_;
};

// Events a person makes.
inline host::InputEvent Mouse(host::InputEvent::Type type, int x, int y, int button = 0) {
    host::InputEvent e;
    e.type = type;
    e.x = x;
    e.y = y;
    e.button = button;
    return e;
}
inline host::InputEvent KeyEvent(host::InputEvent::Type type, host::Key key, char ch = 0,
                                 uint8_t mods = 0) {
    host::InputEvent e;
    e.type = type;
    e.key = key;
    e.ch = ch;
    e.mods = mods;
    return e;
}
inline host::ScriptStep Press(host::Key key, char ch = 0, uint8_t mods = 0) {
    return {KeyEvent(host::InputEvent::Type::KeyDown, key, ch, mods),
            KeyEvent(host::InputEvent::Type::KeyUp, key, ch, mods)};
}

}  // namespace testwin
