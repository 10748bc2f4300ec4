// Threads the conversions share. Making a thread costs tens of microseconds, several times that
// on a virtual machine, and a large picture's conversion is over in a few milliseconds: so the
// threads are made once, in the background while the caller goes on, and kept until the
// program ends. Whoever hands work to the pool works on it too, so work never waits for a
// thread to be made.
#pragma once

#include <cstddef>
#include <functional>

namespace pcxtool {

class WorkPool {
    struct Work;

public:
    // The one pool of the program.
    static WorkPool& Shared();

    // Has threads made until the pool has `threads` (beside its callers), without waiting for
    // them: a caller that knows work is coming calls it early.
    void Reserve(unsigned threads);

    // Runs job(0) to job(count - 1), in no particular order, on the calling thread and on the
    // pool's threads that are free; returns once every job is done. Several callers may run
    // work at once: the threads help the earliest first.
    void Run(size_t count, const std::function<void(size_t)>& job);

    // One job handed to the pool while the caller goes on: Wait returns once it is done, and
    // does it on the calling thread when no pool thread has begun it by then.
    class Task {
    public:
        Task() = default;
        Task(const Task&) = delete;
        Task& operator=(const Task&) = delete;
        ~Task() { Wait(); }

        // Only when no job of the task is in hand (before the first, or after Wait).
        void Start(std::function<void()> job);
        void Wait();

    private:
        std::function<void(size_t)> job_;
        Work* work_ = nullptr;
    };

    WorkPool(const WorkPool&) = delete;
    WorkPool& operator=(const WorkPool&) = delete;

private:
    WorkPool() = default;
    void Post(Work& work);
    void Finish(Work& work);

    struct State;
    State* state_ = nullptr;
};

}  // namespace pcxtool
