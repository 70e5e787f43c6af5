#pragma once

// Another save at the worst moment of a store: right after the store has
// read the settings file and before it replaces it. The other save runs on
// a thread of its own; the store goes on once that save has ended or has
// found the settings lock held and waits for it.

#include "settings/settingsfile.h"

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

class SaveBetween {
public:
    explicit SaveBetween(std::function<void()> other)
    {
        auto s = state_;
        ayarmodul::injectLockWait([s] {
            const std::lock_guard lock(s->m);
            s->waited = true;
            s->changed.notify_all();
        });
        ayarmodul::injectAfterRead([s, other = std::move(other)] {
            std::unique_lock lock(s->m);
            if (s->started)
                return;
            s->started = true;
            s->thread = std::thread([s, other] {
                other();
                const std::lock_guard done(s->m);
                s->ended = true;
                s->changed.notify_all();
            });
            s->changed.wait(lock, [&] { return s->ended || s->waited; });
        });
    }
    ~SaveBetween() { finish(); }
    SaveBetween(const SaveBetween &) = delete;
    SaveBetween &operator=(const SaveBetween &) = delete;

    // Waits for the other save to end and takes the hooks away.
    void finish()
    {
        ayarmodul::injectAfterRead({});
        ayarmodul::injectLockWait({});
        if (state_->thread.joinable())
            state_->thread.join();
    }
    bool started() const { return state_->started; }
    // Whether the other save had to wait for the store's lock.
    bool waited() const { return state_->waited; }

private:
    struct State {
        std::mutex m;
        std::condition_variable changed;
        std::thread thread;
        bool started = false;
        bool ended = false;
        bool waited = false;
    };
    std::shared_ptr<State> state_ = std::make_shared<State>();
};
