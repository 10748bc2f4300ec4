// Headless presentation: nobody watches, so every wait for input becomes a screenshot and the
// next step of the key script. A run is then a reproducible sequence of pictures.
#include <cstdio>
#include <deque>
#include <filesystem>
#include <system_error>

#include "platform/host/presenter.h"

namespace host {
namespace {

constexpr int kExitScriptExhausted = 3;
constexpr int kExitShotFailed = 2;
constexpr const char* kExhaustedMessage = "key script exhausted";
constexpr const char* kExitShotName = "exit.png";

[[noreturn]] static void Stop(int status, const std::string& message) {
    std::fflush(stdout);
    std::fprintf(stderr, "%s\n", message.c_str());
    std::fflush(stderr);
    // Ends at once, like the machine being switched off: static objects of the program are
    // not torn down behind the back of code still on the stack.
    std::_Exit(status);
}

// Three digits keep the names in order when listed; a thousandth shot simply gets four.
static std::string ShotName(int number) {
    char name[16];
    std::snprintf(name, sizeof name, "%03d.png", number);
    return name;
}

class HeadlessPresenter final : public Presenter {
public:
    HeadlessPresenter(std::vector<ScriptStep> script, bool haveScript, std::string shotsDir)
        : script_(std::move(script)), haveScript_(haveScript), shotsDir_(std::move(shotsDir)) {}

    bool Headless() const override { return true; }

    void Refresh(const RenderFn&) override {}

    bool PollEvent(InputEvent& event) override {
        if (pending_.empty()) {
            return false;
        }
        event = pending_.front();
        pending_.pop_front();
        return true;
    }

    void WaitForInput(const RenderFn& render) override {
        // Input already queued and not yet taken is an answer to this wait; a screenshot or a
        // script step now would run ahead of the program.
        if (!pending_.empty()) {
            return;
        }
        if (!shotsDir_.empty()) {
            WriteShot(ShotName(++shotCount_), render);
        }
        if (!haveScript_) {
            PressEnter();
            return;
        }
        if (nextStep_ >= script_.size()) {
            Stop(kExitScriptExhausted, kExhaustedMessage);
        }
        const ScriptStep& step = script_[nextStep_++];
        pending_.insert(pending_.end(), step.begin(), step.end());
    }

    void ProgramEnded(const RenderFn& render) override {
        if (!shotsDir_.empty()) {
            WriteShot(kExitShotName, render);
        }
    }

    bool QuitRequested() const override { return false; }

private:
    void PressEnter() {
        InputEvent down;
        down.type = InputEvent::Type::KeyDown;
        down.key = Key::Enter;
        down.ch = '\r';
        InputEvent up = down;
        up.type = InputEvent::Type::KeyUp;
        pending_.push_back(down);
        pending_.push_back(up);
    }

    // A screenshot that cannot be written ends the run: the numbering of every later one
    // would no longer match what a test expects.
    void WriteShot(const std::string& name, const RenderFn& render) {
        std::error_code ec;
        std::filesystem::create_directories(shotsDir_, ec);
        if (ec) {
            Stop(kExitShotFailed, "Cannot create the screenshot directory '" + shotsDir_ +
                                      "': " + ec.message() + ".");
        }
        frame_.Resize(0, 0);
        if (render) {
            render(frame_);
        }
        std::string error;
        if (!WritePng((std::filesystem::path(shotsDir_) / name).string(), frame_, &error)) {
            Stop(kExitShotFailed, error);
        }
    }

    std::vector<ScriptStep> script_;
    bool haveScript_;
    std::string shotsDir_;
    size_t nextStep_ = 0;
    int shotCount_ = 0;
    std::deque<InputEvent> pending_;
    Frame frame_;
};

}  // namespace

std::unique_ptr<Presenter> CreateHeadlessPresenter(std::vector<ScriptStep> script, bool haveScript,
                                                   const std::string& shotsDir) {
    return std::make_unique<HeadlessPresenter>(std::move(script), haveScript, shotsDir);
}

}  // namespace host
