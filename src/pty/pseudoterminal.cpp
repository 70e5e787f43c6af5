/*
 * Opens a pseudo-terminal pair and collects what a program writes to its slave side. The
 * constructor draws numbers until one has no lock file, then opens the slave and sets it raw; on
 * failure it leaves master_ at -1 and the reason in error_. read and readAll end on a quiet line,
 * while rest ends on a marker it sends itself. master_ and slave_ are owned here, -1 meaning
 * closed, so either can be let go early without the destructor closing it twice.
 */
#include "pseudoterminal.h"

#include <QDeadlineTimer>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <string>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

// Numbers passed over before giving up.
constexpr int kTries = 64;

// Whether a UUCP lock file names the pseudo-terminal: a sender that honours
// such files refuses the line, and another user's stale one cannot be
// removed, so the number is not served whatever the file says.
bool namedByLock(const char *device)
{
    // "/dev/pts/3" becomes "pts_3", so the file looked for in both folders is LCK..pts_3.
    std::string name = device;
    if (name.rfind("/dev/", 0) == 0)
        name.erase(0, 5);
    std::replace(name.begin(), name.end(), '/', '_');
    for (const char *folder : {"/var/lock", "/run/lock"}) {
        struct stat st {};
        // lstat, not stat, so a symbolic link with no target counts as a lock too.
        if (::lstat((std::string(folder) + "/LCK.." + name).c_str(), &st) == 0)
            return true;
    }
    return false;
}

} // namespace

PseudoTerminal::PseudoTerminal()
{
    // A number passed over stays open until the end, so the next try gets another.
    std::vector<int> passed;
    const auto closePassed = [&passed] {
        for (const int fd : passed)
            ::close(fd);
    };
    char name[128] = {};
    for (int tries = 1;; ++tries) {
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0 ||
            ::ptsname_r(master_, name, sizeof name) != 0) {
            // Taken before the closes below, which may change errno.
            error_ = QString::fromLocal8Bit(std::strerror(errno));
            closeMaster();
            closePassed();
            return;
        }
        if (!namedByLock(name))
            break;
        // Hands the descriptor to passed and sets master_ to -1, so giving up after the 64th
        // leaves the object invalid and nothing is closed twice.
        passed.push_back(std::exchange(master_, -1));
        if (tries == kTries) {
            error_ = QStringLiteral("the last %1 pseudo-terminals offered are all named by lock "
                                    "files in /run/lock")
                         .arg(kTries);
            closePassed();
            return;
        }
    }
    closePassed();
    ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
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
        // An expired timer gives 0, so poll still finds bytes already waiting.
        const int ready = ::poll(&p, 1, int(std::max<qint64>(0, idle.remainingTime())));
        if (ready <= 0)
            break;
        char buf[4096];
        // Capped by what is still missing, so bytes beyond count stay queued for the next read.
        const auto want =
            std::size_t(std::min<qsizetype>(qsizetype(sizeof buf), count - out.size()));
        const ssize_t n = ::read(master_, buf, want);
        if (n <= 0) {
            if (n < 0 && (errno == EAGAIN || errno == EINTR))
                continue;
            break;
        }
        out.append(buf, n);
        // Each chunk restarts the wait: idleMs bounds the silence between chunks, not the whole
        // call.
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
    // After releaseSlave the marker goes through a slave opened for this call alone.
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
    // A marker cut short by a full queue would never match, so it counts as not sent.
    if (written != kMarker.size())
        return failed;

    QByteArray out;
    QDeadlineTimer deadline(timeoutMs);
    // Checked on the whole of out, since the marker may arrive split over two reads.
    while (!out.endsWith(kMarker)) {
        pollfd p{master_, POLLIN, 0};
        // Unlike in read, the deadline covers the whole call and arriving bytes do not extend it.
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
