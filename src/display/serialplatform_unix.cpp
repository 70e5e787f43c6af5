#include "serialplatform.h"

#include "queuewait.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSerialPortInfo>

#include <algorithm>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

// Linux: devices by path, UUCP lock files, the terminal's output queue.
namespace display::platform {

namespace {

// Terminal devices that are no serial line: the controlling terminal
// (/dev/tty), the console (/dev/console, the virtual consoles /dev/tty0 to
// /dev/tty63) and the pseudo-terminal multiplexer (/dev/ptmx).
bool isConsoleOrMultiplexer(dev_t rdev)
{
    const unsigned maj = major(rdev);
    const unsigned min = minor(rdev);
    return (maj == 5 && min <= 2) || (maj == 4 && min < 64);
}

// Linux files every device under its class: a serial line is in "tty". The
// slave side of a pseudo-terminal has no entry there; it lives on devpts.
// Without sysfs the class cannot be told; any terminal device then passes.
bool inTtyClass(const QByteArray &path, dev_t rdev)
{
    if (!QFileInfo::exists(QStringLiteral("/sys/dev/char")))
        return true;
    const QFileInfo subsystem(
        QStringLiteral("/sys/dev/char/%1:%2/subsystem").arg(major(rdev)).arg(minor(rdev)));
    if (subsystem.isSymLink())
        return QFileInfo(subsystem.symLinkTarget()).fileName() == u"tty";
    constexpr unsigned long kDevptsMagic = 0x1cd1;
    struct statfs fs {};
    return ::statfs(path.constData(), &fs) == 0 && (unsigned long)fs.f_type == kDevptsMagic;
}

QStringList lockFolders()
{
    QStringList folders;
    for (const char *dir : {"/var/lock", "/run/lock"}) {
        const QString real = QFileInfo(QString::fromLatin1(dir)).canonicalFilePath();
        if (!real.isEmpty() && !folders.contains(real))
            folders.append(real);
    }
    return folders;
}

// "LCK..ttyUSB0" for /dev/ttyUSB0, "LCK..pts_3" for /dev/pts/3, as Qt names them.
QString lockName(QString device)
{
    if (device.startsWith(u"/dev/"))
        device.remove(0, 5);
    return QStringLiteral("LCK..") + device.replace(u'/', u'_');
}

// The holder's PID: ten characters of ASCII text and a newline (lockdev,
// minicom, picocom), text followed by more lines (Qt), or a binary int.
qint64 lockPid(const QByteArray &content)
{
    if (content.size() == int(sizeof(int))) {
        int pid = 0;
        std::memcpy(&pid, content.constData(), sizeof pid);
        return pid > 0 ? pid : 0;
    }
    const QByteArray first = content.left(content.indexOf('\n')).trimmed();
    bool ok = false;
    const qint64 pid = first.toLongLong(&ok);
    return ok && pid > 0 ? pid : 0;
}

// Wine's order: ttyS*, then ttyUSB*, then ttyACM*, then the rest, each group
// in numeric order.
int group(const QString &name)
{
    if (name.startsWith(u"ttyS"))
        return 0;
    if (name.startsWith(u"ttyUSB"))
        return 1;
    if (name.startsWith(u"ttyACM"))
        return 2;
    return 3;
}

int trailingNumber(const QString &name)
{
    qsizetype i = name.size();
    while (i > 0 && name[i - 1].isDigit())
        --i;
    return name.mid(i).toInt();
}

bool alive(qint64 pid)
{
    return ::kill(pid_t(pid), 0) == 0 || errno == EPERM;
}

} // namespace

QString realDevice(const QString &device)
{
    const QString real = QFileInfo(device).canonicalFilePath();
    return real.isEmpty() ? device : real;
}

DeviceCheck checkDevice(const QString &device)
{
    const QByteArray path = QFile::encodeName(device);
    struct stat st {};
    if (::stat(path.constData(), &st) != 0)
        return errno == EACCES ? DeviceCheck::NoPermission : DeviceCheck::Missing;
    if (!S_ISCHR(st.st_mode) || isConsoleOrMultiplexer(st.st_rdev) || !inTtyClass(path, st.st_rdev))
        return DeviceCheck::NotSerialLine;
    if (::access(path.constData(), R_OK | W_OK) != 0)
        return errno == EACCES ? DeviceCheck::NoPermission : DeviceCheck::Missing;
    return DeviceCheck::Ok;
}

std::optional<ForeignLock> foreignLock(const QString &device)
{
    for (const QString &folder : lockFolders()) {
        const QString file = folder + u'/' + lockName(device);
        QFile f(file);
        if (!f.exists())
            continue;
        if (!QFileInfo(file).isFile() || !f.open(QIODevice::ReadOnly))
            return ForeignLock{file, 0};
        const qint64 pid = lockPid(f.read(256));
        f.close();
        if (pid == 0)
            return ForeignLock{file, 0};
        if (alive(pid))
            return ForeignLock{file, pid};
        // Its process is gone: the lock is stale.
        if (!QFile::remove(file))
            return ForeignLock{file, pid};
    }
    return std::nullopt;
}

qint64 queuedOutput(PortHandle handle)
{
    int pending = 0;
    return ::ioctl(handle, TIOCOUTQ, &pending) == 0 ? pending : 0;
}

DrainResult drain(PortHandle handle, int idleMs)
{
    const int fd = handle;
    // tcdrain has no time-out, so wait for the driver's queue to empty first
    // and call it only for the last few bytes in the transmitter.
    const DrainResult queue = waitWhileQueued(
        [fd] {
            int pending = 0;
            if (::ioctl(fd, TIOCOUTQ, &pending) != 0 || (pending > 0 && hungUp(fd)))
                return qint64(-1);
            return qint64(pending);
        },
        idleMs);
    if (queue != DrainResult::Done)
        return queue;
    return ::tcdrain(fd) == 0 || errno == EINTR ? DrainResult::Done : DrainResult::HungUp;
}

bool hungUp(PortHandle handle)
{
    pollfd p{handle, POLLOUT, 0};
    return ::poll(&p, 1, 0) == 1 && (p.revents & (POLLHUP | POLLERR)) != 0;
}

void discardOutput(PortHandle handle)
{
    ::tcflush(handle, TCOFLUSH);
}

QList<PortEntry> systemPorts()
{
    QList<QSerialPortInfo> infos = QSerialPortInfo::availablePorts();
    std::sort(infos.begin(), infos.end(), [](const QSerialPortInfo &a, const QSerialPortInfo &b) {
        const QString na = a.portName(), nb = b.portName();
        if (group(na) != group(nb))
            return group(na) < group(nb);
        if (trailingNumber(na) != trailingNumber(nb))
            return trailingNumber(na) < trailingNumber(nb);
        return na < nb;
    });
    QList<PortEntry> ports;
    int n = 0;
    for (const QSerialPortInfo &info : infos)
        ports.append({++n, info.systemLocation(), info.description(), false});
    return ports;
}

QString systemDevice(int number)
{
    const QList<PortEntry> ports = systemPorts();
    if (number < 1 || number > ports.size())
        return {};
    return ports[number - 1].device;
}

bool portEntriesApply()
{
    return true;
}

} // namespace display::platform
