// The tool's one pool of threads: every job runs once whoever runs it, work nests and overlaps,
// and the pool makes no more threads than the processors the process may use.
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tools/pcx/work_pool.h"

#if defined(__linux__)
#include <sched.h>
#endif

namespace {

using pcxtool::WorkPool;

TEST(ProcessorsOfQuota, ReadsCpuMax) {
    const struct {
        const char* line;
        unsigned processors;
    } cases[] = {
        {"max 100000", 0},
        {"100000 100000", 1},
        {"150000 100000", 2},
        {"50000 100000", 1},
        {"800000 100000", 8},
        {"250000 50000", 5},
        {"300000 100000\n", 3},
        {"0 100000", 0},
        {"100000 0", 0},
        {"", 0},
        {"100000", 0},
        {"-100000 100000", 0},
        {"max", 0},
        {"lots of time", 0},
        {"99999999999999999999 1", 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(pcxtool::ProcessorsOfQuota(c.line), c.processors) << '"' << c.line << '"';
    }
}

TEST(UsableProcessors, AtLeastOneAndNoMoreThanTheAffinityAllows) {
    const unsigned usable = pcxtool::UsableProcessors();
    EXPECT_GE(usable, 1u);
#if defined(__linux__)
    cpu_set_t allowed;
    ASSERT_EQ(::sched_getaffinity(0, sizeof allowed, &allowed), 0);
    EXPECT_LE(usable, static_cast<unsigned>(CPU_COUNT(&allowed)));
#endif
}

TEST(WorkPool, RunsEveryJobOnce) {
    WorkPool::Shared().Reserve(4);
    for (const size_t count : {size_t{0}, size_t{1}, size_t{2}, size_t{7}, size_t{5000}}) {
        std::vector<std::atomic<int>> runs(count);
        WorkPool::Shared().Run(count, [&](size_t i) noexcept { ++runs[i]; });
        for (size_t i = 0; i < count; ++i) {
            ASSERT_EQ(runs[i].load(), 1) << "job " << i << " of " << count;
        }
    }
}

// Jobs that run work of their own, and callers on several threads at once: each caller does
// its own jobs if no thread helps, so none of them waits for another.
TEST(WorkPool, NestedAndOverlappingWorkEnds) {
    WorkPool::Shared().Reserve(4);
    constexpr size_t kCallers = 4, kOuter = 16, kInner = 64;
    std::atomic<size_t> done{0};
    std::vector<std::thread> callers;
    for (size_t c = 0; c < kCallers; ++c) {
        callers.emplace_back([&] {
            WorkPool::Shared().Run(kOuter, [&](size_t) noexcept {
                WorkPool::Shared().Run(kInner, [&](size_t) noexcept { ++done; });
            });
        });
    }
    for (std::thread& t : callers) {
        t.join();
    }
    EXPECT_EQ(done.load(), kCallers * kOuter * kInner);
}

TEST(WorkPoolTask, RunsEachStartedJobOnceByWaitOrEnd) {
    int runs = 0;
    {
        WorkPool::Task task;
        task.Wait();  // nothing in hand: returns at once
        for (int i = 0; i < 3; ++i) {
            task.Start([&]() noexcept { ++runs; });
            task.Wait();
            EXPECT_EQ(runs, i + 1);
        }
        task.Start([&]() noexcept { ++runs; });
    }  // the last one is waited for at the end
    EXPECT_EQ(runs, 4);
}

TEST(WorkPoolTaskDeathTest, StartingWithAJobInHandEndsTheProgram) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            WorkPool::Task task;
            task.Start([]() noexcept {});  // in hand until waited for, run or not
            task.Start([]() noexcept {});
        },
        "started while its last job was in hand");
}

#if defined(__linux__)
int ThreadsOfProcess() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("Threads:", 0) == 0) {
            return std::stoi(line.substr(8));
        }
    }
    return -1;
}

// On one CPU the callers do all the work: threads beside them would only take turns with them.
// Run in a process of its own, which works out its processors afresh. Reserve makes its first
// thread before it returns, so one made would be counted.
TEST(WorkPoolDeathTest, MakesNoThreadsOnOneProcessor) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            cpu_set_t one;
            CPU_ZERO(&one);
            CPU_SET(::sched_getcpu(), &one);
            const bool pinned = ::sched_setaffinity(0, sizeof one, &one) == 0;
            const int before = ThreadsOfProcess();
            WorkPool::Shared().Reserve(8);
            std::atomic<int> runs{0};
            WorkPool::Shared().Run(100, [&](size_t) noexcept { ++runs; });
            const bool alone = ThreadsOfProcess() == before;
            std::exit(pinned && alone && runs == 100 && pcxtool::UsableProcessors() == 1 ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}
#endif

}  // namespace
