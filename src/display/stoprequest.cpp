/*
 * Holds a stop signal back while a line is in use; request and lineInUse share the atomics below,
 * and whichever completes the conditions calls the ender.
 */
#include "stoprequest.h"

#include <QThread>

#include <atomic>

namespace display::stop {
namespace {

// Lock-free atomics are safe to touch from a signal handler.
std::atomic<int> asked{0};
std::atomic<bool> inUse{false};
std::atomic<Ender> ender{nullptr};
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free &&
              std::atomic<Ender>::is_always_lock_free);

void endIfIdle() noexcept
{
    const int signal = asked.load();
    const Ender end = ender.load();
    if (signal != 0 && end != nullptr && !inUse.load())
        end(signal);
}

} // namespace

void setEnder(Ender e)
{
    ender.store(e);
}

void request(int signal) noexcept
{
    // Stored before endIfIdle looks, as lineInUse stores its flag first: a signal landing between
    // those steps is then seen by one of the two.
    asked.store(signal);
    endIfIdle();
}

int requested() noexcept
{
    return asked.load();
}

bool stopping() noexcept
{
    const QThread *thread = QThread::currentThread();
    return asked.load() != 0 || (thread != nullptr && thread->isInterruptionRequested());
}

void lineInUse(bool use) noexcept
{
    inUse.store(use);
    if (!use)
        endIfIdle();
}

} // namespace display::stop
