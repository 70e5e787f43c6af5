/*
 * Answers questions about a line from an injected value if one is set, else from the system. One
 * mutex guards all the injected state, and it is released before any system query or injected wait
 * runs.
 */
#include "serialplatform.h"

#include <QMutex>

// The stand-ins tests put in for what the system tells of a line.
namespace display::platform {
namespace {

QMutex factsLock;
std::optional<AdapterFacts> injectedFacts;
std::optional<ModemLines> injectedLines;
std::function<void()> waits[2]; // by Call

} // namespace

AdapterFacts adapterFacts(const QString &device)
{
    {
        const QMutexLocker lock(&factsLock);
        if (injectedFacts)
            return *injectedFacts;
    }
    return systemAdapterFacts(device);
}

std::optional<ModemLines> modemLines(PortHandle handle)
{
    {
        const QMutexLocker lock(&factsLock);
        if (injectedLines)
            return injectedLines;
    }
    return systemModemLines(handle);
}

void injectAdapterFacts(std::optional<AdapterFacts> facts)
{
    const QMutexLocker lock(&factsLock);
    // An empty optional brings the system's own answer back.
    injectedFacts = std::move(facts);
}

void injectModemLines(std::optional<ModemLines> lines)
{
    const QMutexLocker lock(&factsLock);
    injectedLines = lines;
}

void injectWait(Call call, std::function<void()> wait)
{
    const QMutexLocker lock(&factsLock);
    waits[int(call)] = std::move(wait);
}

void waitInjected(Call call)
{
    // Copied out so that it runs unlocked: a wait that blocks holds up no other caller, and it may
    // itself call injectWait without deadlocking.
    std::function<void()> wait;
    {
        const QMutexLocker lock(&factsLock);
        wait = waits[int(call)];
    }
    if (wait)
        wait();
}

} // namespace display::platform
