// Machine time in virtual mode: Delay moves the clock by exactly its length, and a time of day
// a test fixes runs on with machine time, across midnight too.
#include <array>

#include "pc_fixture.h"

namespace pc::testing {
namespace {

MachineConfig FastMachine() {
    MachineConfig config;
    config.fastTime = true;
    return config;
}

std::array<int, 4> Fields(const TimeOfDay& t) { return {t.hour, t.minute, t.second, t.hundredths}; }

TEST(VirtualTime, DelayAdvancesTheClockByItsLength) {
    Machine m(FastMachine());
    const uint64_t start = m.Micros();
    m.Delay(250);
    EXPECT_EQ(m.Micros() - start, 250000u);
    m.Delay(0);
    EXPECT_EQ(m.Micros() - start, 250000u);
}

TEST(VirtualTime, AFixedTimeOfDayRunsOnWithMachineTime) {
    struct Case {
        TimeOfDay set;
        uint32_t delayMs;
        TimeOfDay expected;
    };
    const Case cases[] = {
        {{10, 20, 30, 40}, 0, {10, 20, 30, 40}},
        {{10, 20, 30, 40}, 1570, {10, 20, 31, 97}},
        {{23, 59, 59, 99}, 20, {0, 0, 0, 1}},
        {{12, 0, 59, 0}, 61000, {12, 2, 0, 0}},
    };
    for (const Case& c : cases) {
        Machine m(FastMachine());
        m.SetTime(c.set);
        m.Delay(c.delayMs);
        EXPECT_EQ(Fields(m.GetTime()), Fields(c.expected)) << "after " << c.delayMs << " ms";
    }
}

TEST(VirtualTime, AnImpossibleTimeIsFoldedIntoTheDay) {
    Machine m(FastMachine());
    m.SetTime(TimeOfDay{25, 61, 0, 0});  // 26:01 is 02:01 the next day
    const TimeOfDay t = m.GetTime();
    EXPECT_EQ(t.hour, 2);
    EXPECT_EQ(t.minute, 1);
}

TEST(RealTime, TheTimeOfDayIsAValidTime) {
    MachineConfig config;
    config.fastTime = false;
    Machine m(config);
    const TimeOfDay t = m.GetTime();
    EXPECT_LT(t.hour, 24);
    EXPECT_LT(t.minute, 60);
    EXPECT_LT(t.second, 60);
    EXPECT_LT(t.hundredths, 100);
}

}  // namespace
}  // namespace pc::testing
