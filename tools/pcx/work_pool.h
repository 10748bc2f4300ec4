// Threads the conversions share. Making a thread costs tens of microseconds, several times that
// on a virtual machine, and a large picture's conversion is over in a few milliseconds: so the
// threads are made once, in the background while the caller goes on, and kept until the
// program ends. Whoever hands work to the pool works on it too, so work never waits for a
// thread to be made.
//
// Jobs must not throw: a job runs on a thread of the pool while its caller waits, and an
// exception could neither reach the caller nor leave the pool's bookkeeping whole. So a job is
// callable noexcept, which the compiler checks, and one that throws anyway ends the program.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string_view>
#include <type_traits>
#include <utility>

namespace pcxtool {

// The processors this process can run on at once: the CPUs of its affinity mask, or fewer where
// its cgroup's CPU quota grants less time than that; at least 1. Worked out once.
unsigned UsableProcessors();

// The processors a cgroup's cpu.max grants ("max 100000", or "<quota> <period>" in
// microseconds: 150000 100000 grants 2, a part of one counting whole); 0 for no limit or a line
// that does not read as one.
unsigned ProcessorsOfQuota(std::string_view cpuMax);

class WorkPool {
    struct Work;

    // A job the pool calls by address: no copy, no allocation.
    struct JobRef {
        const void* job;
        void (*call)(const void* job, size_t index) noexcept;
    };

public:
    // The one pool of the program.
    static WorkPool& Shared();

    // Has threads made until the pool has `threads` (beside its callers), without waiting for
    // them: a caller that knows work is coming calls it early. More than UsableProcessors() - 1
    // are never made: they would only take turns with the callers.
    void Reserve(unsigned threads);

    // Runs job(0) to job(count - 1), in no particular order, on the calling thread and on the
    // pool's threads that are free; returns once every job is done. Several callers may run
    // work at once, a job among them: the threads help the earliest first.
    template <class Job>
        requires std::is_nothrow_invocable_v<const Job&, size_t>
    void Run(size_t count, const Job& job) {
        RunJobs(count,
                {&job, [](const void* j, size_t i) noexcept { (*static_cast<const Job*>(j))(i); }});
    }

    // One job handed to the pool while the caller goes on: Wait returns once it is done, and
    // does it on the calling thread when no pool thread has begun it by then. Start and Wait
    // are called by the task's owner only.
    class Task {
    public:
        Task();
        Task(const Task&) = delete;
        Task& operator=(const Task&) = delete;
        ~Task();

        // Only when no job of the task is in hand (before the first, or after Wait).
        template <class Job>
            requires std::is_nothrow_invocable_v<Job&>
        void Start(Job job) {
            ExpectIdle();
            job_ = [job = std::move(job)]() mutable noexcept { job(); };
            Begin();
        }
        void Wait();

    private:
        // Ends the program when a job is in hand: the pool may be running it.
        void ExpectIdle() const;
        void Begin();

        std::function<void()> job_;   // holds a noexcept job (Start checks)
        std::unique_ptr<Work> work_;  // the job in hand, if any
    };

    WorkPool(const WorkPool&) = delete;
    WorkPool& operator=(const WorkPool&) = delete;

private:
    struct State;

    WorkPool();
    void RunJobs(size_t count, JobRef job);
    void Post(Work& work);
    void Finish(Work& work);

    // Never destroyed, like the pool: see Shared.
    std::unique_ptr<State> state_;
};

}  // namespace pcxtool
