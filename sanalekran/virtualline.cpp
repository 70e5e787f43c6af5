#include "virtualline.h"

#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>

#include <QTimer>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <unistd.h>
#include <utility>

namespace {

// How often the line is looked at for an exclusive mark a dead sender left.
constexpr int kWatchMs = 500;

// Whether the device a left-behind link leads to is in use: a live instance
// holds a lock on it; a terminal this user may not open is someone's too.
bool heldByOther(const QString &device)
{
    if (!QFileInfo::exists(device))
        return false;
    const int fd =
        ::open(QFile::encodeName(device).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return true;
    const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
    ::close(fd);
    return held;
}

} // namespace

VirtualLine::VirtualLine(QObject *parent) : QObject(parent)
{
    if (!pty_.isValid())
        return;
    // The instance's claim on its device, which a second instance checks
    // before it takes over a link.
    ::flock(pty_.slaveFd(), LOCK_EX | LOCK_NB);
    notifier_ = new QSocketNotifier(pty_.masterFd(), QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &VirtualLine::readAvailable);
    watch_ = new QTimer(this);
    watch_->setInterval(kWatchMs);
    connect(watch_, &QTimer::timeout, this, &VirtualLine::releaseStaleExclusive);
    watch_->start();
}

VirtualLine::~VirtualLine()
{
    removeLink();
}

bool VirtualLine::makeLink(const QString &path)
{
    const QFileInfo info(path);
    if (info.exists() || info.isSymLink()) {
        if (!info.isSymLink()) {
            error_ = QStringLiteral("%1 exists and is no link; not replaced").arg(path);
            return false;
        }
        if (heldByOther(info.symLinkTarget())) {
            error_ = QStringLiteral("%1 leads to %2, which another virtual display or program "
                                    "holds; not replaced")
                         .arg(path, info.symLinkTarget());
            return false;
        }
        QFile::remove(path);
    }
    if (!QFile::link(device(), path)) {
        error_ = QStringLiteral("cannot create the link %1").arg(path);
        return false;
    }
    link_ = path;
    return true;
}

void VirtualLine::removeLink()
{
    // Only our own link: another instance may have taken the path over since.
    if (!link_.isEmpty() && QFileInfo(link_).symLinkTarget() == device())
        QFile::remove(link_);
    link_.clear();
}

// A sender that dies while it holds the line in exclusive mode leaves the mark
// on the terminal: it goes only when the last descriptor closes, and this
// program keeps one. Ordinary users would get "busy" from then on. A mark on
// a line that has been quiet since the last look is such a leftover.
void VirtualLine::releaseStaleExclusive()
{
    int exclusive = 0;
    const bool wasQuiet = std::exchange(quiet_, true);
    if (!wasQuiet || ::ioctl(pty_.slaveFd(), TIOCGEXCL, &exclusive) != 0 || exclusive == 0)
        return;
    if (::ioctl(pty_.slaveFd(), TIOCNXCL) == 0)
        emit released();
}

void VirtualLine::readAvailable()
{
    quiet_ = false;
    char buf[4096];
    for (;;) {
        const ssize_t n = ::read(pty_.masterFd(), buf, sizeof buf);
        if (n > 0) {
            emit received(QByteArray(buf, n));
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        return; // EAGAIN: all read
    }
}
