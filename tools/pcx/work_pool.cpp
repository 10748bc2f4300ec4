#include "tools/pcx/work_pool.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <list>
#include <mutex>
#include <new>
#include <sstream>
#include <string>
#include <system_error>
#include <thread>

#if defined(__linux__)
#include <pthread.h>
#include <sched.h>
#endif

namespace pcxtool {
namespace {

#if defined(__linux__)
// The processors a cgroup v2 quota grants this process: the least that its cgroup or any above
// it grants, 0 for none. The cgroup hierarchy is found where it is mounted, which is not always
// /sys/fs/cgroup (systems with both hierarchies mount it at /sys/fs/cgroup/unified).
unsigned QuotaProcessors() {
    std::string root;
    std::ifstream mounts("/proc/self/mountinfo");
    for (std::string line; root.empty() && std::getline(mounts, line);) {
        // "<id> <parent> <dev> <root> <mount point> <options> [<tags>...] - <type> ..."
        const size_t dash = line.find(" - ");
        if (dash == std::string::npos || line.compare(dash + 3, 8, "cgroup2 ") != 0) {
            continue;
        }
        std::istringstream fields(line.substr(0, dash));
        std::string id, parent, dev, fsRoot, point;
        if (fields >> id >> parent >> dev >> fsRoot >> point) {
            root = point;
        }
    }
    std::string path;
    std::ifstream groups("/proc/self/cgroup");
    for (std::string line; std::getline(groups, line);) {
        if (line.starts_with("0::")) {
            path = line.substr(3);
        }
    }
    if (root.empty() || !path.starts_with('/')) {
        return 0;
    }
    unsigned least = 0;
    while (true) {
        std::ifstream max(root + (path == "/" ? "" : path) + "/cpu.max");
        std::string line;
        if (std::getline(max, line)) {
            const unsigned granted = ProcessorsOfQuota(line);
            if (granted > 0 && (least == 0 || granted < least)) {
                least = granted;
            }
        }
        if (path == "/") {
            return least;
        }
        const size_t slash = path.find_last_of('/');
        path = slash == 0 ? "/" : path.substr(0, slash);
    }
}

unsigned AffinityProcessors() {
    cpu_set_t allowed;
    if (::sched_getaffinity(0, sizeof allowed, &allowed) == 0) {
        return static_cast<unsigned>(CPU_COUNT(&allowed));
    }
    return std::thread::hardware_concurrency();
}
#else
unsigned QuotaProcessors() { return 0; }
unsigned AffinityProcessors() { return std::thread::hardware_concurrency(); }
#endif

}  // namespace

unsigned ProcessorsOfQuota(std::string_view cpuMax) {
    const auto read = [&](uint64_t& value) {
        while (cpuMax.starts_with(' ')) {
            cpuMax.remove_prefix(1);
        }
        const auto [end, error] =
            std::from_chars(cpuMax.data(), cpuMax.data() + cpuMax.size(), value);
        cpuMax.remove_prefix(static_cast<size_t>(end - cpuMax.data()));
        return error == std::errc();
    };
    uint64_t quota = 0, period = 0;
    if (!read(quota) || !read(period) || quota == 0 || period == 0) {
        return 0;  // "max", or not a quota
    }
    const uint64_t granted = quota / period + (quota % period != 0 ? 1 : 0);
    return static_cast<unsigned>(std::min<uint64_t>(granted, 1u << 20));
}

unsigned UsableProcessors() {
    static const unsigned usable = [] {
        const unsigned affinity = std::max(1u, AffinityProcessors());
        const unsigned quota = QuotaProcessors();
        return quota > 0 ? std::min(affinity, quota) : affinity;
    }();
    return usable;
}

struct WorkPool::Work {
    JobRef job;
    size_t count;
    std::atomic<size_t> next{0};
    int helpers = 0;  // pool threads working on it; guarded by the pool's mutex
    std::condition_variable helped;

    Work(JobRef j, size_t n) : job(j), count(n) {}
    bool Open() const { return next.load(std::memory_order_relaxed) < count; }
    void Do() noexcept {
        for (size_t i = next++; i < count; i = next++) {
            job.call(job.job, i);
        }
    }
};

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

    void Help() noexcept {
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
    void Make() noexcept {
        std::unique_lock lock(mutex);
        while (made < wanted) {
            lock.unlock();
            const bool ok = Start(false);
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

    void Begin(bool maker) noexcept {
        if (maker) {
            Make();
        } else {
            Help();
        }
    }

#if defined(__linux__)
    // Linux queues a new thread on the CPU of the thread that made it, and while that one is
    // busy the scheduler can take a tick or more (4 ms measured) to move the new one to an idle
    // CPU: longer than a large picture's conversion needs the threads for. So each thread is
    // started on another CPU of the ones the process may use, and then allowed all of them.
    struct Launch {
        State* state;
        bool maker;
        cpu_set_t allowed;
    };

    static void* Enter(void* arg) {
        const std::unique_ptr<Launch> launch(static_cast<Launch*>(arg));
        ::sched_setaffinity(0, sizeof launch->allowed, &launch->allowed);
        launch->state->Begin(launch->maker);
        return nullptr;
    }

    bool Start(bool maker) {
        auto launch = std::make_unique<Launch>(Launch{this, maker, {}});
        pthread_attr_t attr;
        if (::pthread_attr_init(&attr) != 0) {
            return false;
        }
        ::pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
        if (::sched_getaffinity(0, sizeof launch->allowed, &launch->allowed) == 0) {
            const int cpus = CPU_COUNT(&launch->allowed);
            static std::atomic<int> turn{0};
            const int here = std::max(::sched_getcpu(), 0);
            // The turn-th allowed CPU after this one.
            int skip = cpus > 1 ? 1 + turn++ % (cpus - 1) : 0;
            for (int i = 1; skip > 0 && i <= CPU_SETSIZE; ++i) {
                const int cpu = (here + i) % CPU_SETSIZE;
                if (CPU_ISSET(cpu, &launch->allowed) && --skip == 0) {
                    cpu_set_t one;
                    CPU_ZERO(&one);
                    CPU_SET(cpu, &one);
                    ::pthread_attr_setaffinity_np(&attr, sizeof one, &one);
                }
            }
        }
        pthread_t thread;
        const bool started = ::pthread_create(&thread, &attr, Enter, launch.get()) == 0;
        ::pthread_attr_destroy(&attr);
        if (started) {
            static_cast<void>(launch.release());  // the thread owns it now
        }
        return started;
    }
#else
    bool Start(bool maker) {
        try {
            std::thread([this, maker] { Begin(maker); }).detach();
            return true;
        } catch (const std::system_error&) {
            return false;
        }
    }
#endif
};

WorkPool::WorkPool() : state_(std::make_unique<State>()) {}

// Never destroyed: its threads wait on it until the process ends, and a thread that is still
// being made when the program ends must find it there. So it is made in storage of its own
// that no destructor runs over.
WorkPool& WorkPool::Shared() {
    alignas(WorkPool) static unsigned char storage[sizeof(WorkPool)];
    static WorkPool* const pool = ::new (storage) WorkPool;
    return *pool;
}

void WorkPool::Reserve(unsigned threads) {
    threads = std::min(threads, UsableProcessors() - 1);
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
    if (s.Start(true)) {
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

void WorkPool::RunJobs(size_t count, JobRef job) {
    Work w(job, count);
    Post(w);
    Finish(w);
}

WorkPool::Task::Task() = default;

WorkPool::Task::~Task() { Wait(); }

// Checked in every build: a second job would replace the first while a thread runs it.
void WorkPool::Task::ExpectIdle() const {
    if (work_ != nullptr) {
        std::fputs("internal error: a task was started while its last job was in hand\n", stderr);
        std::abort();
    }
}

void WorkPool::Task::Begin() {
    work_ = std::make_unique<Work>(
        JobRef{&job_, [](const void* j,
                         size_t) noexcept { (*static_cast<const std::function<void()>*>(j))(); }},
        1);
    Shared().Post(*work_);
}

void WorkPool::Task::Wait() {
    if (work_ != nullptr) {
        Shared().Finish(*work_);
        work_.reset();
    }
}

}  // namespace pcxtool
