#pragma once

#include "display/serialplatform.h"
#include "threads.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

// A first open or a last close that does not return until it is let go.
// What the test keeps and what the call's thread uses is shared, so the
// thread may end after the test has.
class Hang {
public:
    explicit Hang(display::platform::Call call) : call_(call)
    {
        display::platform::injectWait(call, [s = state_] {
            std::unique_lock lock(s->m);
            s->entered = true;
            s->thread = thisThread();
            s->changed.notify_all();
            s->changed.wait(lock, [&] { return s->free; });
        });
    }
    ~Hang()
    {
        letGo();
        display::platform::injectWait(call_, {});
    }
    Hang(const Hang &) = delete;
    Hang &operator=(const Hang &) = delete;

    // Whether a call has come to the wait.
    bool entered()
    {
        std::unique_lock lock(state_->m);
        return state_->changed.wait_for(lock, std::chrono::seconds(30),
                                        [&] { return state_->entered; });
    }
    // The thread of the call that came to the wait.
    ThreadNumber thread()
    {
        const std::lock_guard lock(state_->m);
        return state_->thread;
    }
    void letGo()
    {
        const std::lock_guard lock(state_->m);
        state_->free = true;
        state_->changed.notify_all();
    }

private:
    struct State {
        std::mutex m;
        std::condition_variable changed;
        bool entered = false;
        bool free = false;
        ThreadNumber thread{};
    };
    display::platform::Call call_;
    std::shared_ptr<State> state_ = std::make_shared<State>();
};
