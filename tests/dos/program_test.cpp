/*
 * Checks how a program run ends and what it sees of the clock, the disk and standard output.
 * RunProgram calls a body, then works through the exit procedures linked from dos::ExitProc and
 * returns the exit code. Most cases run on a freshly installed machine with an empty chain; the
 * last one needs neither and tests where the free disk figure comes from.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/dos/dos.h"
#include "platform/host/settings.h"
#include "platform/pc/pc.h"

namespace {

class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        pc::InstallMachine(std::make_unique<pc::Machine>(pc::MachineConfig{}));
        log().clear();
        dos::ExitProc = nullptr;
    }
    void TearDown() override { pc::InstallMachine(nullptr); }

    // Exit procedures are plain functions with no object to reach, so what they share lives in
    // function statics. These outlast a test, which is why SetUp empties the log.
    static std::vector<std::string>& log() {
        static std::vector<std::string> entries;
        return entries;
    }
    static dos::ExitProcedure& savedFirst() {
        static dos::ExitProcedure p = nullptr;
        return p;
    }
    static dos::ExitProcedure& savedSecond() {
        static dos::ExitProcedure p = nullptr;
        return p;
    }
    // Each procedure puts its predecessor back before its own work.
    static void FirstExit() {
        dos::ExitProc = savedFirst();
        log().push_back("first");
    }
    static void SecondExit() {
        dos::ExitProc = savedSecond();
        log().push_back("second");
    }
    // Each step saves the current head and puts itself in front. Afterwards ExitProc is
    // SecondExit, its saved value is FirstExit, and FirstExit's saved value is the null that ends
    // the chain.
    static void Install() {
        savedFirst() = dos::ExitProc;
        dos::ExitProc = FirstExit;
        savedSecond() = dos::ExitProc;
        dos::ExitProc = SecondExit;
    }
};

TEST_F(ProgramTest, HaltUnwindsAndRunsTheChainMostRecentFirst) {
    const int code = dos::RunProgram([] {
        Install();
        log().push_back("body");
        // Halt does not return: the missing "after halt" entry in the log shows it.
        dos::Halt(7);
        log().push_back("after halt");
    });
    EXPECT_EQ(code, 7);
    EXPECT_EQ(log(), (std::vector<std::string>{"body", "second", "first"}));
    EXPECT_EQ(dos::ExitProc, nullptr);
}

TEST_F(ProgramTest, ANormalEndRunsTheChainAndGivesZero) {
    const int code = dos::RunProgram([] { Install(); });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(log(), (std::vector<std::string>{"second", "first"}));
}

TEST_F(ProgramTest, TimeOfDayFollowsTheClockSetForTheTest) {
    dos::SetTime({10, 5, 7, 0});
    const dos::Time now = dos::GetTime();
    EXPECT_EQ(now.hour, 10);
    EXPECT_EQ(now.minute, 5);
    EXPECT_EQ(now.second, 7);
}

TEST_F(ProgramTest, DiskFreeIsTheFigureSetAndCappedAt31Bits) {
    dos::SetDiskFree(123456);
    EXPECT_EQ(dos::DiskFree(), 123456);
    // 2^40 does not fit the 31-bit result, so the largest value, 2^31 - 1, is given instead of a
    // wrapped one.
    dos::SetDiskFree(int64_t{1} << 40);
    EXPECT_EQ(dos::DiskFree(), 2147483647);
}

TEST_F(ProgramTest, WriteLnEchoesToStandardOutput) {
    testing::internal::CaptureStdout();
    dos::Write("Press ");
    dos::WriteLn("any key ...");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Press any key ...\n");
}

}  // namespace

namespace {

TEST(DiskFreeSetting, TheSettingIsUsedWhenNoFigureIsSet) {
    host::Settings settings = host::GetSettings();
    settings.diskFree = 5000;
    host::OverrideSettings(settings);
    // A negative figure withdraws the one set earlier, so the setting decides.
    dos::SetDiskFree(-1);
    EXPECT_EQ(dos::DiskFree(), 5000);
    settings.diskFree.reset();
    host::OverrideSettings(settings);
    // With neither a figure nor a setting the test cannot know the value, so it checks only the
    // range.
    EXPECT_GE(dos::DiskFree(), 0);
    EXPECT_LE(dos::DiskFree(), 2147483647);
}

}  // namespace
