// What the machine tells a window while a program waits: the screen's change count moves with
// what the monitor shows and with nothing else, a program that only waits for a key may sleep
// until input arrives, and a retrace polled in real time is slept towards instead of spun on.
#include <functional>
#include <string>

#include "pc_fixture.h"

namespace pc::testing {
namespace {

// Records each wait the machine hands over; time waits sleep to their deadline.
class RecordingPresenter final : public host::Presenter {
public:
    struct Wait {
        bool forInput = false;
        uint64_t generation = 0;
        int64_t microsAhead = 0;  // the deadline, from when the wait began
    };

    explicit RecordingPresenter(std::vector<Wait>& log) : log_(log) {}
    bool Headless() const override { return false; }
    void Refresh(const host::RenderFn&) override {}
    bool PollEvent(host::InputEvent&) override { return false; }
    void WaitForInput(const host::RenderFn&) override {}
    void ProgramEnded(const host::RenderFn&) override {}
    bool QuitRequested() const override { return false; }
    void AwaitInput(const host::RenderFn&, uint64_t generation, uint64_t deadline) override {
        Record(true, generation, deadline);
    }
    void AwaitTime(const host::RenderFn&, uint64_t generation, uint64_t deadline) override {
        Record(false, generation, deadline);
        const uint64_t now = host::MonotonicMicros();
        if (deadline > now) {
            host::SleepMicros(deadline - now);
        }
    }

private:
    void Record(bool forInput, uint64_t generation, uint64_t deadline) {
        log_.push_back(
            {forInput, generation,
             static_cast<int64_t>(deadline) - static_cast<int64_t>(host::MonotonicMicros())});
    }
    std::vector<Wait>& log_;
};

struct ChangeCase {
    const char* name;
    std::function<void(Machine&)> action;
    bool shows;  // whether the monitor may show something new
};

class ScreenChanges : public ::testing::TestWithParam<ChangeCase> {};

TEST_P(ScreenChanges, MoveTheCountBetweenTwoKeyWaits) {
    std::vector<RecordingPresenter::Wait> log;
    Machine m(MachineConfig{});
    m.AttachPresenter(std::make_unique<RecordingPresenter>(log));
    Call(m, 0x0013);  // mode 13h
    m.KeyPressed();
    GetParam().action(m);
    m.KeyPressed();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_TRUE(log[0].forInput && log[1].forInput);
    EXPECT_EQ(log[1].generation != log[0].generation, GetParam().shows);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ScreenChanges,
    ::testing::Values(
        ChangeCase{"video_memory", [](Machine& m) { m.Poke(kVideoSegment, 5, 1); }, true},
        ChangeCase{"text_screen", [](Machine& m) { m.Poke(kTextSegment, 0, 'A'); }, true},
        ChangeCase{"block_to_video",
                   [](Machine& m) {
                       const uint8_t row[4] = {1, 2, 3, 4};
                       m.WriteBlock(kVideoSegment, 0xFFFE, row, sizeof row);
                   },
                   true},
        ChangeCase{"dac",
                   [](Machine& m) {
                       m.Out(0x3C8, 7);
                       m.Out(0x3C9, 63);
                   },
                   true},
        ChangeCase{"bios_call", [](Machine& m) { Call(m, 0x0003); }, true},
        ChangeCase{"console", [](Machine& m) { m.ConsoleWrite("hi"); }, true},
        ChangeCase{"program_memory", [](Machine& m) { m.Poke(0x1000, 0, 9); }, false},
        ChangeCase{"sequencer_index", [](Machine& m) { m.Out(0x3C4, 2); }, false},
        ChangeCase{"nothing", [](Machine&) {}, false}),
    [](const ::testing::TestParamInfo<ChangeCase>& info) { return std::string(info.param.name); });

TEST(KeyWait, AProgramOnlyWaitingSleepsUntilInputAndADrawingOneIsAnsweredWithinAFrame) {
    std::vector<RecordingPresenter::Wait> log;
    Machine m(MachineConfig{});
    m.AttachPresenter(std::make_unique<RecordingPresenter>(log));
    m.KeyPressed();  // the screen is new to the window
    m.KeyPressed();
    m.KeyPressed();
    m.Poke(kTextSegment, 0, 'x');
    m.KeyPressed();
    m.Micros();
    m.KeyPressed();
    ASSERT_EQ(log.size(), 5u);
    constexpr int64_t kFrame = 1000000 / 70;
    EXPECT_LE(log[0].microsAhead, kFrame);
    EXPECT_GT(log[1].microsAhead, 10 * kFrame) << "nothing changed: no reason to wake";
    EXPECT_GT(log[2].microsAhead, 10 * kFrame);
    EXPECT_LE(log[3].microsAhead, kFrame) << "drew between looks at the keyboard";
    EXPECT_LE(log[4].microsAhead, kFrame) << "read the clock between looks";
}

TEST(RetracePolling, InRealTimeSleepsTowardsTheNextEdgeInsteadOfSpinning) {
    std::vector<RecordingPresenter::Wait> log;
    MachineConfig config;
    config.fastTime = false;
    Machine m(config);
    m.AttachPresenter(std::make_unique<RecordingPresenter>(log));
    // The usual wait for the start of a retrace: let one in progress end, then wait for one.
    int reads = 0;
    while ((m.In(0x3DA) & 0x08) != 0) {
        ++reads;
    }
    while ((m.In(0x3DA) & 0x08) == 0) {
        ++reads;
    }
    EXPECT_LE(reads, 4) << "each repeated read waits for the register to change";
    ASSERT_FALSE(log.empty());
    for (const auto& wait : log) {
        EXPECT_FALSE(wait.forInput);
        EXPECT_LE(wait.microsAhead, 1000000 / 70) << "never longer than a frame";
    }
}

TEST(RetracePolling, InVirtualTimeNeverSleeps) {
    std::vector<RecordingPresenter::Wait> log;
    Machine m(MachineConfig{});
    m.AttachPresenter(std::make_unique<RecordingPresenter>(log));
    for (int i = 0; i < 100; ++i) {
        m.In(0x3DA);
    }
    m.Delay(1000);
    EXPECT_TRUE(log.empty());
}

}  // namespace
}  // namespace pc::testing
