/*
 * Checks a device path, waits for or discards a port's output and detects a hang-up, with Win32
 * calls or POSIX ones as the build selects. The functions share no state; each works on the path
 * or handle it is given.
 */
#include "serialplatform.h"

#include <QDeadlineTimer>
#include <QFile>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <cerrno>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>
#endif

namespace display::platform {

#ifdef Q_OS_WIN

DeviceCheck checkDevice(const QString &)
{
    return DeviceCheck::Ok; // COMn names are checked by the open itself
}

DrainResult drain(qintptr handle, int)
{
    return FlushFileBuffers(reinterpret_cast<HANDLE>(handle)) ? DrainResult::Done
                                                              : DrainResult::HungUp;
}

bool hungUp(qintptr)
{
    return false;
}

void discardOutput(qintptr handle)
{
    PurgeComm(reinterpret_cast<HANDLE>(handle), PURGE_TXABORT | PURGE_TXCLEAR);
}

#else

DeviceCheck checkDevice(const QString &device)
{
    const QByteArray path = QFile::encodeName(device);
    struct stat st {};
    // stat follows links, so a link is judged by the device it leads to.
    if (::stat(path.constData(), &st) != 0)
        return errno == EACCES ? DeviceCheck::NoPermission : DeviceCheck::Missing;
    if (!S_ISCHR(st.st_mode))
        return DeviceCheck::NotTerminal;
    if (::access(path.constData(), R_OK | W_OK) != 0)
        return errno == EACCES ? DeviceCheck::NoPermission : DeviceCheck::Missing;
    return DeviceCheck::Ok;
}

DrainResult drain(qintptr handle, int timeoutMs)
{
    const int fd = int(handle);
    // tcdrain has no timeout, so wait for the driver's queue to empty first and
    // call it only for the last few bytes in the transmitter.
    QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        int pending = 0;
        if (::ioctl(fd, TIOCOUTQ, &pending) != 0)
            return DrainResult::HungUp;
        // Tested before the deadline, so an empty queue goes on to tcdrain even when timeoutMs is
        // 0.
        if (pending == 0)
            break;
        if (deadline.hasExpired())
            return DrainResult::TimedOut;
        // 200,000 ns is 0.2 ms, less than the roughly 1 ms a byte takes at 9600 baud with ten bits
        // per byte.
        const timespec pause{0, 200'000};
        ::nanosleep(&pause, nullptr);
    }
    // The queue is already empty, so a signal that interrupts tcdrain still counts as done.
    return ::tcdrain(fd) == 0 || errno == EINTR ? DrainResult::Done : DrainResult::HungUp;
}

bool hungUp(qintptr handle)
{
    // The zero time-out makes poll return at once; it reports POLLHUP and POLLERR without being
    // asked for them.
    pollfd p{int(handle), POLLOUT, 0};
    return ::poll(&p, 1, 0) == 1 && (p.revents & (POLLHUP | POLLERR)) != 0;
}

void discardOutput(qintptr handle)
{
    ::tcflush(int(handle), TCOFLUSH);
}

#endif

} // namespace display::platform
