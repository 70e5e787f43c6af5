#include "pseudoterminal.h"

#include <QDeadlineTimer>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

PseudoTerminal::PseudoTerminal()
{
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) {
        error_ = QString::fromLocal8Bit(std::strerror(errno));
        closeMaster();
        return;
    }
    ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
    char name[128] = {};
    if (::ptsname_r(master_, name, sizeof name) != 0) {
        error_ = QString::fromLocal8Bit(std::strerror(errno));
        closeMaster();
        return;
    }
    slavePath_ = QString::fromLocal8Bit(name);
    slave_ = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave_ < 0) {
        error_ = QString::fromLocal8Bit(std::strerror(errno));
        closeMaster();
        return;
    }
    {
        // Raw, so that a sender that does not set the line up itself is not
        // subject to newline translation either.
        termios tio{};
        if (::tcgetattr(slave_, &tio) == 0) {
            ::cfmakeraw(&tio);
            ::tcsetattr(slave_, TCSANOW, &tio);
        }
    }
}

PseudoTerminal::~PseudoTerminal()
{
    releaseSlave();
    closeMaster();
}

QByteArray PseudoTerminal::read(qsizetype count, int idleMs)
{
    QByteArray out;
    if (master_ < 0)
        return out;
    QDeadlineTimer idle(idleMs);
    while (out.size() < count) {
        pollfd p{master_, POLLIN, 0};
        const int ready = ::poll(&p, 1, int(std::max<qint64>(0, idle.remainingTime())));
        if (ready <= 0)
            break;
        char buf[4096];
        const auto want =
            std::size_t(std::min<qsizetype>(qsizetype(sizeof buf), count - out.size()));
        const ssize_t n = ::read(master_, buf, want);
        if (n <= 0) {
            if (n < 0 && (errno == EAGAIN || errno == EINTR))
                continue;
            break;
        }
        out.append(buf, n);
        idle.setRemainingTime(idleMs);
    }
    return out;
}

QByteArray PseudoTerminal::readAll(int idleMs)
{
    return read(std::numeric_limits<qsizetype>::max(), idleMs);
}

QByteArray PseudoTerminal::rest(int timeoutMs)
{
    static constexpr QByteArrayView kMarker = "\x1D#END OF WHAT WAS SENT#\x1D";
    const QByteArray failed = QByteArrayLiteral("<no end marker>");
    int fd = slave_;
    int own = -1;
    if (fd < 0)
        fd = own = ::open(slavePath_.toLocal8Bit().constData(),
                          O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (master_ < 0 || fd < 0)
        return failed;
    // Never block here: a line whose output is stopped cannot carry it.
    const int flags = ::fcntl(fd, F_GETFL);
    ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    const ssize_t written = ::write(fd, kMarker.data(), std::size_t(kMarker.size()));
    ::fcntl(fd, F_SETFL, flags);
    if (own >= 0)
        ::close(own);
    if (written != kMarker.size())
        return failed;

    QByteArray out;
    QDeadlineTimer deadline(timeoutMs);
    while (!out.endsWith(kMarker)) {
        pollfd p{master_, POLLIN, 0};
        if (::poll(&p, 1, int(std::max<qint64>(0, deadline.remainingTime()))) <= 0)
            return out + failed;
        char buf[4096];
        const ssize_t n = ::read(master_, buf, sizeof buf);
        if (n < 0 && (errno == EAGAIN || errno == EINTR))
            continue;
        if (n <= 0)
            return out + failed;
        out.append(buf, n);
    }
    out.chop(kMarker.size());
    return out;
}

void PseudoTerminal::stopOutput(bool stop)
{
    if (slave_ >= 0)
        ::tcflow(slave_, stop ? TCOOFF : TCOON);
}

void PseudoTerminal::closeMaster()
{
    if (master_ >= 0)
        ::close(master_);
    master_ = -1;
}

void PseudoTerminal::releaseSlave()
{
    if (slave_ >= 0)
        ::close(slave_);
    slave_ = -1;
}
