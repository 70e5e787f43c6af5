/*
 * Serialises stores per folder and passes reads to the platform layer, with test hooks run in
 * between. SettingsLock asks the platform for a lock only when this thread's depth count for the
 * folder is zero, so a nested store never waits on itself. Hooks are shared by all threads under
 * one mutex; depths are per thread, so a lock must be destroyed on the thread that made it.
 */
#include "settingsfile.h"

#include "settingsfile_platform.h"

#include <QFileInfo>
#include <QHash>
#include <QMutex>

#include <cerrno>

namespace ayarmodul {

namespace {

QMutex hooksLock;
std::function<void()> lockWaitHook;
std::function<void()> afterReadHook;
std::function<void(const char *)> saveStepHook;

void run(const std::function<void()> &hook)
{
    // Copied under the mutex but called after its release, so a hook may itself install or clear
    // hooks without deadlock.
    std::function<void()> f;
    {
        const QMutexLocker lock(&hooksLock);
        f = hook;
    }
    if (f)
        f();
}

// How often each folder's lock is held by this thread.
QHash<QString, int> &depths()
{
    thread_local QHash<QString, int> d;
    return d;
}

} // namespace

SettingsLock::SettingsLock(const QString &file) : folder_(QFileInfo(file).absolutePath())
{
    int &depth = depths()[folder_];
    if (depth > 0) {
        ++depth;
        held_ = true;
        return;
    }
    platform::LockTry t = platform::tryLockFolder(folder_, handle_);
    if (t == platform::LockTry::Busy) {
        run(lockWaitHook);
        t = platform::waitLockFolder(handle_, kLockWaitMs) ? platform::LockTry::Taken
                                                           : platform::LockTry::Busy;
    }
    // NoLock counts as held too, with handle_ still -1. After a failed wait the platform has
    // already closed the handle, so it is forgotten here.
    held_ = t != platform::LockTry::Busy;
    if (held_)
        ++depth;
    else
        handle_ = -1;
}

SettingsLock::~SettingsLock()
{
    if (!held_)
        return;
    int &depth = depths()[folder_];
    // Two nested locks count 1, 2, then 1, 0 on the way out. Only the outermost owns the handle,
    // so it must be destroyed last.
    if (--depth == 0) {
        depths().remove(folder_);
        if (handle_ != -1)
            platform::unlockFolder(handle_);
    }
}

void injectLockWait(std::function<void()> wait)
{
    const QMutexLocker lock(&hooksLock);
    lockWaitHook = std::move(wait);
}

void injectAfterRead(std::function<void()> read)
{
    const QMutexLocker lock(&hooksLock);
    afterReadHook = std::move(read);
}

void injectSaveStep(std::function<void(const char *step)> step)
{
    const QMutexLocker lock(&hooksLock);
    saveStepHook = std::move(step);
}

void platform::saveStep(const char *step)
{
    std::function<void(const char *)> f;
    {
        const QMutexLocker lock(&hooksLock);
        f = saveStepHook;
    }
    if (!f)
        return;
    // replaceSettingsFile tests errno after the "stat" and "open" steps, so a hook's own calls
    // must not change it.
    const int saved = errno;
    f(step);
    errno = saved;
}

FileRead readSettingsFile(const QString &path)
{
    FileRead r = platform::readFile(path);
    run(afterReadHook);
    return r;
}

QString describe(FileState state)
{
    switch (state) {
    case FileState::Ok: return {};
    case FileState::Missing: return QStringLiteral("the settings file does not exist");
    case FileState::Directory: return QStringLiteral("the settings file is a folder");
    case FileState::NotRegular: return QStringLiteral("the settings file is not a regular file");
    case FileState::Unreadable: return QStringLiteral("the settings file cannot be read");
    case FileState::TooLarge: return QStringLiteral("the settings file is too large");
    }
    return {};
}

} // namespace ayarmodul
