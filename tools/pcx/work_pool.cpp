#include "tools/pcx/work_pool.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <list>
#include <mutex>

#include <pthread.h>
#include <sched.h>

namespace pcxtool {

struct WorkPool::Work {
    const std::function<void(size_t)>* job;
    size_t count;
    std::atomic<size_t> next{0};
    int helpers = 0;  // pool threads working on it; guarded by the pool's mutex
    std::condition_variable helped;

    Work(const std::function<void(size_t)>& j, size_t n) : job(&j), count(n) {}
    bool Open() const { return next.load(std::memory_order_relaxed) < count; }
    void Do() {
        for (size_t i = next++; i < count; i = next++) {
            (*job)(i);
        }
    }
};

// Never destroyed: its threads wait on it until the process ends, and a thread that is still
// being made when the program ends must find it there.
struct WorkPool::State {
    std::mutex mutex;
    std::condition_variable arrived;
    std::list<Work*> work;
    unsigned wanted = 0;
    unsigned made = 0;
    bool making = false;

    Work* OpenWork() {
        for (Work* w : work) {
            if (w->Open()) {
                return w;
            }
        }
        return nullptr;
    }

    void Help() {
        std::unique_lock lock(mutex);
        while (true) {
            // Work is taken from outside the lock, so it is found open once and kept.
            Work* w = nullptr;
            arrived.wait(lock, [&] { return (w = OpenWork()) != nullptr; });
            ++w->helpers;
            lock.unlock();
            w->Do();
            lock.lock();
            if (--w->helpers == 0) {
                w->helped.notify_all();
            }
        }
    }

    // One thread makes the others, so that the caller of Reserve goes on at once; it then
    // helps like them.
    void Make() {
        std::unique_lock lock(mutex);
        while (made < wanted) {
            lock.unlock();
            const bool ok = Start(this, false);
            lock.lock();
            if (!ok) {
                wanted = made;  // the callers do the work the thread would have helped with
                break;
            }
            ++made;
        }
        making = false;
        lock.unlock();
        Help();
    }

    // Linux queues a new thread on the CPU of the thread that made it, and while that one is
    // busy the scheduler can take a tick or more (4 ms measured) to move the new one to an idle
    // CPU: longer than a large picture's conversion needs the threads for. So each thread is
    // started on another CPU of the ones the process may use, and then allowed all of them.
    struct Launch {
        State* state;
        bool maker;
        cpu_set_t allowed;
    };

    static void* Begin(void* arg) {
        const Launch launch = *static_cast<Launch*>(arg);
        delete static_cast<Launch*>(arg);
        ::sched_setaffinity(0, sizeof launch.allowed, &launch.allowed);
        if (launch.maker) {
            launch.state->Make();
        } else {
            launch.state->Help();
        }
        return nullptr;
    }

    static bool Start(State* state, bool maker) {
        auto* start = new Launch{state, maker, {}};
        pthread_attr_t attr;
        if (::pthread_attr_init(&attr) != 0) {
            delete start;
            return false;
        }
        ::pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
        if (::sched_getaffinity(0, sizeof start->allowed, &start->allowed) == 0) {
            const int cpus = CPU_COUNT(&start->allowed);
            static std::atomic<int> turn{0};
            const int here = std::max(::sched_getcpu(), 0);
            // The turn-th allowed CPU after this one.
            int skip = cpus > 1 ? 1 + turn++ % (cpus - 1) : 0;
            for (int i = 1; skip > 0 && i <= CPU_SETSIZE; ++i) {
                const int cpu = (here + i) % CPU_SETSIZE;
                if (CPU_ISSET(cpu, &start->allowed) && --skip == 0) {
                    cpu_set_t one;
                    CPU_ZERO(&one);
                    CPU_SET(cpu, &one);
                    ::pthread_attr_setaffinity_np(&attr, sizeof one, &one);
                }
            }
        }
        pthread_t thread;
        const bool started = ::pthread_create(&thread, &attr, Begin, start) == 0;
        ::pthread_attr_destroy(&attr);
        if (!started) {
            delete start;
        }
        return started;
    }
};

WorkPool& WorkPool::Shared() {
    static WorkPool* pool = [] {
        auto* p = new WorkPool;
        p->state_ = new State;
        return p;
    }();
    return *pool;
}

void WorkPool::Reserve(unsigned threads) {
    State& s = *state_;
    std::lock_guard lock(s.mutex);
    // The maker becomes one of the threads.
    if (threads <= s.wanted || s.making) {
        s.wanted = std::max(s.wanted, threads);
        return;
    }
    s.wanted = threads;
    if (s.made >= threads) {
        return;
    }
    if (State::Start(&s, true)) {
        s.making = true;
        ++s.made;
    } else {
        s.wanted = s.made;
    }
}

void WorkPool::Post(Work& work) {
    State& s = *state_;
    {
        std::lock_guard lock(s.mutex);
        s.work.push_back(&work);
    }
    if (work.count > 1) {
        s.arrived.notify_all();
    } else {
        s.arrived.notify_one();
    }
}

void WorkPool::Finish(Work& w) {
    State& s = *state_;
    w.Do();
    std::unique_lock lock(s.mutex);
    w.helped.wait(lock, [&] { return w.helpers == 0; });
    s.work.remove(&w);
}

void WorkPool::Run(size_t count, const std::function<void(size_t)>& job) {
    Work w(job, count);
    Post(w);
    Finish(w);
}

void WorkPool::Task::Start(std::function<void()> job) {
    job_ = [job = std::move(job)](size_t) { job(); };
    work_ = new Work(job_, 1);
    Shared().Post(*work_);
}

void WorkPool::Task::Wait() {
    if (work_ != nullptr) {
        Shared().Finish(*work_);
        delete work_;
        work_ = nullptr;
    }
}

}  // namespace pcxtool
