#pragma once

// A thread told by the system's own number, so that a test can wait for that
// one thread to end, whatever other threads come and go meanwhile.

#include <QtGlobal>

#ifdef Q_OS_WIN
#include <windows.h>

using ThreadNumber = DWORD;

inline ThreadNumber thisThread()
{
    return GetCurrentThreadId();
}

inline bool threadRuns(ThreadNumber n)
{
    const HANDLE h = OpenThread(SYNCHRONIZE, FALSE, n);
    if (h == nullptr)
        return false;
    const bool runs = WaitForSingleObject(h, 0) == WAIT_TIMEOUT;
    CloseHandle(h);
    return runs;
}
#else
#include <QFileInfo>
#include <QString>

#include <unistd.h>

using ThreadNumber = pid_t;

inline ThreadNumber thisThread()
{
    return ::gettid();
}

inline bool threadRuns(ThreadNumber n)
{
    return QFileInfo::exists(QStringLiteral("/proc/self/task/%1").arg(n));
}
#endif
