#include "virtualline.h"

#include "display/serialplatform.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>
#include <utility>

namespace {

// How often the line is looked at for an exclusive mark a dead sender left.
constexpr int kWatchMs = 500;
// Read per turn of the event loop: a sender that keeps the line full must
// not keep signals, the window or the other direction waiting.
constexpr int kReadsPerTurn = 16;

std::function<void(qsizetype)> &eachRead()
{
    static std::function<void(qsizetype)> hook;
    return hook;
}

qint32 speedOf(speed_t s)
{
    static const std::pair<speed_t, qint32> speeds[] = {
        {B50, 50},       {B75, 75},         {B110, 110},       {B134, 134},       {B150, 150},
        {B200, 200},     {B300, 300},       {B600, 600},       {B1200, 1200},     {B1800, 1800},
        {B2400, 2400},   {B4800, 4800},     {B9600, 9600},     {B19200, 19200},   {B38400, 38400},
        {B57600, 57600}, {B115200, 115200}, {B230400, 230400}, {B460800, 460800}, {B921600, 921600},
    };
    for (const auto &[code, speed] : speeds) {
        if (code == s)
            return speed;
    }
    return 9600;
}

QByteArray bytes(const QString &path)
{
    return QFile::encodeName(path);
}

// Where a symbolic link in the folder leads, as written in it, or the empty
// text.
QString linkTarget(int folder, const QByteArray &name)
{
    char buf[4096];
    const ssize_t n = ::readlinkat(folder, name.constData(), buf, sizeof buf);
    return n > 0 && std::size_t(n) < sizeof buf ? QFile::decodeName(QByteArray(buf, n)) : QString();
}

// Why a lock file could not be made or used, in a few words.
QString lockTrouble(int error)
{
    switch (error) {
    case EROFS: return QStringLiteral("the folder is read-only");
    case ENOSPC:
    case EDQUOT: return QStringLiteral("the disk is full");
    case EACCES:
    case EPERM: return QStringLiteral("no permission to write in the folder");
    case ELOOP: return QStringLiteral("it is a symbolic link");
    default: return QString::fromLocal8Bit(::strerror(error));
    }
}

// Whether another process of ours has the device open; those of other users
// cannot be looked at and are left to their locks.
bool openElsewhere(const QString &device)
{
    struct stat dev {};
    if (::stat(bytes(device).constData(), &dev) != 0)
        return false;
    DIR *proc = ::opendir("/proc");
    if (proc == nullptr)
        return false;
    const QString self = QString::number(::getpid());
    bool found = false;
    while (const dirent *entry = ::readdir(proc)) {
        const QString pid = QString::fromLatin1(entry->d_name);
        if (found || pid == self || entry->d_name[0] < '1' || entry->d_name[0] > '9')
            continue;
        const QString fds = QStringLiteral("/proc/") + pid + QStringLiteral("/fd");
        for (const QString &fd : QDir(fds).entryList(QDir::System | QDir::NoDotAndDotDot)) {
            struct stat st {};
            if (::stat(bytes(fds + u'/' + fd).constData(), &st) == 0 && S_ISCHR(st.st_mode) &&
                st.st_rdev == dev.st_rdev) {
                found = true;
                break;
            }
        }
    }
    ::closedir(proc);
    return found;
}

} // namespace

VirtualLine::VirtualLine(QObject *parent) : QObject(parent)
{
    if (!pty_.isValid())
        return;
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

// The instance's claim on its link: an flock on "NAME.lock" beside it, which
// names the device the link leads to. previous is what an instance before
// wrote there.
bool VirtualLine::takeLock(QByteArray &previous)
{
    const QByteArray name = linkName_ + ".lock";
    const QString path = QFile::decodeName(folderPath_ + '/' + name);
    for (int attempt = 0; attempt < 3; ++attempt) {
        const int fd = ::openat(folder_, name.constData(),
                                O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
        struct stat st {};
        QString trouble;
        if (fd < 0)
            trouble = lockTrouble(errno);
        else if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
            trouble = QStringLiteral("it is no regular file");
        else if (st.st_uid != ::geteuid())
            trouble = QStringLiteral("another user owns it");
        else if (st.st_nlink != 1)
            trouble = QStringLiteral("it has more than one name (a hard link)");
        if (!trouble.isEmpty()) {
            if (fd >= 0)
                ::close(fd);
            error_ = QStringLiteral("%1 cannot be used as the lock file of the link: %2; not "
                                    "replaced")
                         .arg(path, trouble);
            return false;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            error_ = QStringLiteral("another virtual display serves this link (lock file %1); not "
                                    "replaced")
                         .arg(path);
            return false;
        }
        // The instance before may have removed the file between our open
        // and our lock: then lock the one in the folder now.
        struct stat now {};
        if (::fstatat(folder_, name.constData(), &now, AT_SYMLINK_NOFOLLOW) != 0 ||
            now.st_ino != st.st_ino || now.st_dev != st.st_dev) {
            ::close(fd);
            continue;
        }
        char buf[512];
        const ssize_t n = ::pread(fd, buf, sizeof buf, 0);
        previous = n > 0 ? QByteArray(buf, n) : QByteArray();
        lockFd_ = fd;
        return true;
    }
    error_ = QStringLiteral("the lock file %1 keeps changing; not replaced").arg(path);
    return false;
}

void VirtualLine::dropLock(bool remove)
{
    if (lockFd_ < 0)
        return;
    // Only the file we hold: whatever stands under its name now is left.
    const QByteArray name = linkName_ + ".lock";
    struct stat ours {};
    struct stat now {};
    if (remove && ::fstat(lockFd_, &ours) == 0 &&
        ::fstatat(folder_, name.constData(), &now, AT_SYMLINK_NOFOLLOW) == 0 &&
        now.st_ino == ours.st_ino && now.st_dev == ours.st_dev)
        ::unlinkat(folder_, name.constData(), 0);
    ::close(lockFd_);
    lockFd_ = -1;
}

bool VirtualLine::makeLink(const QString &path)
{
    // Stored as an absolute path, so a settings file elsewhere finds it.
    const QString absolute = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    const QByteArray whole = bytes(absolute);
    const qsizetype slash = whole.lastIndexOf('/');
    // Everything from here on is done in the folder as opened now: a folder
    // link re-pointed meanwhile leads none of it elsewhere.
    folderPath_ = slash > 0 ? whole.left(slash) : QByteArray("/");
    linkName_ = whole.mid(slash + 1);
    if (folder_ >= 0)
        ::close(folder_);
    folder_ = ::open(folderPath_.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder_ < 0 || linkName_.isEmpty()) {
        error_ = QStringLiteral("cannot open the folder of the link %1").arg(absolute);
        return false;
    }
    QByteArray previous;
    if (!takeLock(previous))
        return false;
    const QString before = QFile::decodeName(previous.left(previous.indexOf('\n')));
    struct stat st {};
    const bool exists = ::fstatat(folder_, linkName_.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0;
    // Only a link an instance before us made, leading where it said, is
    // ours to replace: never a file, a folder or the user's own link.
    if (exists &&
        !(S_ISLNK(st.st_mode) && !before.isEmpty() && linkTarget(folder_, linkName_) == before)) {
        error_ = QStringLiteral("%1 exists and is not a link a virtual display left behind; "
                                "left as it is")
                     .arg(absolute);
        dropLock(previous.isEmpty());
        return false;
    }
    const QByteArray content = bytes(device()) + '\n' + QByteArray::number(::getpid()) + '\n';
    const bool written =
        ::ftruncate(lockFd_, 0) == 0 &&
        ::pwrite(lockFd_, content.constData(), content.size(), 0) == content.size();
    // A new link under a name of its own, then renamed over the old one: the
    // path never names anything else meanwhile.
    const QByteArray temporary = linkName_ + '.' + QByteArray::number(::getpid()) + ".tmp";
    ::unlinkat(folder_, temporary.constData(), 0);
    if (!written || ::symlinkat(bytes(device()).constData(), folder_, temporary.constData()) != 0 ||
        ::renameat(folder_, temporary.constData(), folder_, linkName_.constData()) != 0) {
        ::unlinkat(folder_, temporary.constData(), 0);
        error_ = QStringLiteral("cannot create the link %1").arg(absolute);
        dropLock(true);
        return false;
    }
    link_ = absolute;
    return true;
}

void VirtualLine::removeLink()
{
    // Only our own link: another instance may have taken the name over since.
    if (!link_.isEmpty() && linkTarget(folder_, linkName_) == device())
        ::unlinkat(folder_, linkName_.constData(), 0);
    link_.clear();
    dropLock(true);
    if (folder_ >= 0)
        ::close(folder_);
    folder_ = -1;
}

// Whether a live program holds the line: a lock file of a live process, an
// flock, or an open descriptor in a process this user may look at.
bool VirtualLine::heldByOther() const
{
    const auto lock = display::platform::foreignLock(device(), false);
    return (lock && !lock->stale) || display::platform::flockedByOther(pty_.slaveFd()) ||
           openElsewhere(device());
}

// A sender that dies while it holds the line in exclusive mode leaves the mark
// on the terminal: it goes only when the last descriptor closes, and this
// program keeps one. Ordinary users would get "busy" from then on. A mark on
// a line that has been quiet since the last look and that no live program
// holds is such a leftover.
void VirtualLine::releaseStaleExclusive()
{
    int exclusive = 0;
    const bool wasQuiet = std::exchange(quiet_, true);
    if (!wasQuiet || ::ioctl(pty_.slaveFd(), TIOCGEXCL, &exclusive) != 0 || exclusive == 0 ||
        heldByOther())
        return;
    if (::ioctl(pty_.slaveFd(), TIOCNXCL) == 0)
        emit released();
}

void VirtualLine::injectEachRead(std::function<void(qsizetype)> hook)
{
    eachRead() = std::move(hook);
}

void VirtualLine::readAvailable()
{
    quiet_ = false;
    char buf[4096];
    for (int turn = 0; turn < kReadsPerTurn; ++turn) {
        const ssize_t n = ::read(pty_.masterFd(), buf, sizeof buf);
        if (n > 0) {
            if (eachRead())
                eachRead()(n);
            take(buf, n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        emit drained(); // EAGAIN: all read
        return;
    }
    // More is waiting: the notifier calls again on the next turn.
}

// In packet mode each read starts with a status byte: 0 before data, else
// what changed on the sender's side (its settings, among others).
void VirtualLine::take(const char *data, qsizetype n)
{
    if (!packets_) {
        emit received(QByteArray(data, n));
        return;
    }
    if (data[0] == TIOCPKT_DATA) {
        if (n > 1)
            emit received(QByteArray(data + 1, n - 1));
    } else if ((data[0] & TIOCPKT_IOCTL) != 0) {
        emit settingsChanged(senderSettings());
    }
}

bool VirtualLine::followSettings()
{
    int on = 1;
    termios tio{};
    if (::ioctl(pty_.masterFd(), TIOCPKT, &on) != 0 || ::tcgetattr(pty_.slaveFd(), &tio) != 0)
        return false;
    // Only a line in external processing tells its far side of new settings.
    tio.c_lflag |= EXTPROC;
    packets_ = ::tcsetattr(pty_.slaveFd(), TCSANOW, &tio) == 0;
    return packets_;
}

display::LineSettings VirtualLine::senderSettings() const
{
    display::LineSettings s;
    termios tio{};
    if (::tcgetattr(pty_.slaveFd(), &tio) != 0)
        return s;
    s.speed = speedOf(::cfgetospeed(&tio));
    switch (tio.c_cflag & CSIZE) {
    case CS5: s.dataBits = QSerialPort::Data5; break;
    case CS6: s.dataBits = QSerialPort::Data6; break;
    case CS7: s.dataBits = QSerialPort::Data7; break;
    default: s.dataBits = QSerialPort::Data8; break;
    }
    if ((tio.c_cflag & PARENB) != 0)
        s.parity = (tio.c_cflag & PARODD) != 0 ? QSerialPort::OddParity : QSerialPort::EvenParity;
    s.stopBits = (tio.c_cflag & CSTOPB) != 0 ? QSerialPort::TwoStop : QSerialPort::OneStop;
    return s;
}

void VirtualLine::sendBack(const QByteArray &bytes)
{
    pending_ += bytes;
    writePending();
}

void VirtualLine::writePending()
{
    while (!pending_.isEmpty()) {
        const ssize_t n =
            ::write(pty_.masterFd(), pending_.constData(), std::size_t(pending_.size()));
        if (n > 0) {
            pending_.remove(0, n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        break; // full: the sender has not read yet
    }
    if (pending_.isEmpty()) {
        if (writable_ != nullptr && writable_->isEnabled()) {
            writable_->setEnabled(false);
            emit tookBack();
        }
        return;
    }
    if (writable_ == nullptr) {
        writable_ = new QSocketNotifier(pty_.masterFd(), QSocketNotifier::Write, this);
        connect(writable_, &QSocketNotifier::activated, this, &VirtualLine::writePending);
    }
    writable_->setEnabled(true);
}

void VirtualLine::pause(bool paused)
{
    if (notifier_ != nullptr)
        notifier_->setEnabled(!paused);
}
