#include "boundedcall.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#ifndef _WIN32
#include <pthread.h>
#endif

namespace display::standby {
namespace {

// More than this many waiting threads would only be kept for nothing: a
// line operation makes one bounded call at a time.
constexpr int kMostWaiting = 2;

struct Pool {
    std::mutex m;
    std::condition_variable wake;
    std::deque<std::function<bool()>> jobs;
    int waiting = 0;
};

Pool *current = nullptr;

// Never destroyed: a thread may still wait on it, or end a given-up call,
// while the program ends. A forked child has none of its parent's threads,
// so it starts a pool of its own.
Pool &pool()
{
    [[maybe_unused]] static const bool made = [] {
        current = new Pool;
#ifndef _WIN32
        pthread_atfork([] { current->m.lock(); }, [] { current->m.unlock(); },
                       [] { current = new Pool; });
#endif
        return true;
    }();
    return *current;
}

void serve(std::function<bool()> job)
{
    Pool &p = pool();
    for (;;) {
        if (!job())
            return;
        std::unique_lock lock(p.m);
        if (p.waiting >= kMostWaiting)
            return;
        ++p.waiting;
        p.wake.wait(lock, [&] { return !p.jobs.empty(); });
        job = std::move(p.jobs.front());
        p.jobs.pop_front();
    }
}

} // namespace

void start(std::function<bool()> job)
{
    Pool &p = pool();
    {
        const std::lock_guard lock(p.m);
        if (p.waiting > 0) {
            --p.waiting;
            p.jobs.push_back(std::move(job));
            p.wake.notify_one();
            return;
        }
    }
    std::thread(serve, std::move(job)).detach();
}

} // namespace display::standby
