#pragma once

#include "stoprequest.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>

namespace display {

namespace standby {

// Runs `job` on a thread that, once the job is done and says to go on, waits
// for the next one: a bounded call then costs a hand-over, not a new thread.
// A job that returns false ends its thread. Throws std::system_error when a
// thread is needed and none can be had.
void start(std::function<bool()> job);

} // namespace standby

enum class Waited { Done, TimedOut, Stopped };

// Which stop gives a bounded call up: any, or only one asked after the call
// began (a close after a stop is what frees the port: it gets its time).
enum class Heard { AnyStop, LaterStop };

template <class T> struct Bounded {
    Waited waited = Waited::Done;
    std::optional<T> value; // only when Done
};

// Runs `work` on another thread and waits for it while a stop is not heard
// and `ms` have not passed. A call given up is left to end by itself: nothing
// of it is touched again, what it returns late goes to `drop`, and its thread
// ends with it.
template <class T>
Bounded<T> callBounded(std::function<T()> work, std::function<void(T &)> drop, int ms,
                       Heard heard = Heard::AnyStop)
{
    const bool stopHeard = heard == Heard::AnyStop || !stop::stopping();
    struct Shared {
        std::mutex m;
        std::condition_variable done;
        std::optional<T> value;
        bool abandoned = false;
    };
    auto shared = std::make_shared<Shared>();
    try {
        standby::start([shared, work, drop] {
            T value = work();
            std::unique_lock lock(shared->m);
            if (shared->abandoned) {
                lock.unlock();
                drop(value);
                return false;
            }
            shared->value = std::move(value);
            shared->done.notify_all();
            return true;
        });
    } catch (const std::system_error &) {
        // No thread to be had: the call runs here, unbounded, as it would
        // without this wait.
        return {Waited::Done, work()};
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    std::unique_lock lock(shared->m);
    while (!shared->value) {
        Waited end = Waited::Done;
        if (stopHeard && stop::stopping())
            end = Waited::Stopped;
        else if (std::chrono::steady_clock::now() >= deadline)
            end = Waited::TimedOut;
        if (end != Waited::Done) {
            shared->abandoned = true;
            return {end, std::nullopt};
        }
        // Short steps, so that a stop is heard.
        shared->done.wait_for(lock, std::chrono::milliseconds(50));
    }
    return {Waited::Done, std::move(shared->value)};
}

} // namespace display
