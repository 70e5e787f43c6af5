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
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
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

// Looked up once: where /var/lock leads does not change while a program runs,
// and every open would otherwise resolve both paths again.
const QStringList &lockFolders()
{
    static const QStringList folders = [] {
        QStringList found;
        for (const char *dir : {"/var/lock", "/run/lock"}) {
            const QString real = QFileInfo(QString::fromLatin1(dir)).canonicalFilePath();
            if (!real.isEmpty() && !found.contains(real))
                found.append(real);
        }
        return found;
    }();
    return folders;
}

// "LCK..ttyUSB0" for /dev/ttyUSB0, "LCK..pts_3" for /dev/pts/3, as Qt names them.
QString lockName(QString device)
{
    if (device.startsWith(u"/dev/"))
        device.remove(0, 5);
    return QStringLiteral("LCK..") + device.replace(u'/', u'_');
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The PID of digits and blanks, or 0 when the text is anything else.
qint64 pidText(QByteArrayView text)
{
    const QByteArray digits = text.toByteArray().trimmed();
    if (digits.isEmpty() || digits.size() > 10)
        return 0;
    for (char c : digits) {
        if (c < '0' || c > '9')
            return 0;
    }
    return digits.toLongLong();
}

// The holder's PID. Text of digits and blanks, with or without a newline and
// of any length (lockdev, minicom and picocom pad it to ten characters; boot
// scripts write "301\n" or "1864"), or a first line of that followed by more
// lines (Qt); only four bytes that are not such text are a binary int (older
// tools). 0 when it cannot be read.
qint64 lockPid(const QByteArray &content)
{
    const bool text = !content.isEmpty() && std::all_of(content.begin(), content.end(), [](char c) {
        return (c >= '0' && c <= '9') || isBlank(c);
    });
    if (text)
        return pidText(content);
    if (content.size() == int(sizeof(int))) {
        int pid = 0;
        std::memcpy(&pid, content.constData(), sizeof pid);
        return pid > 0 ? pid : 0;
    }
    const qsizetype newline = content.indexOf('\n');
    return newline > 0 ? pidText(QByteArrayView(content).first(newline)) : 0;
}

// Linux's encoding of a device number in /proc/PID/stat's tty_nr.
bool sameDevice(unsigned long ttyNr, dev_t rdev)
{
    const unsigned maj = (ttyNr >> 8) & 0xfff;
    const unsigned min = (ttyNr & 0xff) | ((ttyNr >> 12) & 0xfff00);
    return maj == major(rdev) && min == minor(rdev);
}

// Whether some process has the terminal as its controlling terminal: then it
// is a shell's or a login's, and a session reads what is written to it.
// TIOCGSID answers only inside the session, so every process is looked at.
bool someSessionsTerminal(dev_t rdev)
{
    DIR *proc = ::opendir("/proc");
    if (proc == nullptr)
        return false;
    bool found = false;
    while (const dirent *entry = ::readdir(proc)) {
        if (entry->d_name[0] < '1' || entry->d_name[0] > '9')
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(QLatin1StringView(entry->d_name)));
        if (!stat.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
            continue;
        const QByteArray line = stat.read(1024);
        // "PID (comm) state ppid pgrp session tty_nr ...": comm may hold blanks.
        const qsizetype close = line.lastIndexOf(')');
        if (close < 0)
            continue;
        const QList<QByteArray> fields = line.mid(close + 2).split(' ');
        bool ok = false;
        const long ttyNr = fields.size() > 4 ? fields[4].toLong(&ok) : 0;
        if (ok && ttyNr != 0 && sameDevice((unsigned long)ttyNr, rdev)) {
            found = true;
            break;
        }
    }
    ::closedir(proc);
    return found;
}

// Whether another session has the open line as its controlling terminal,
// asked of the kernel: the leader of a new session may not take a terminal
// that a session has (TIOCSCTTY fails with EPERM). The leader is a vfork
// child, so this process keeps its own session; every signal is held back
// for its short life, as giving the terminal up sends it a hangup.
bool anotherSessionsTerminal(int fd)
{
    sigset_t all;
    sigset_t before;
    ::sigfillset(&all);
    ::pthread_sigmask(SIG_SETMASK, &all, &before);
    volatile int taken = -1;
    const pid_t child = ::vfork();
    if (child == 0) {
        if (::setsid() >= 0) {
            if (::ioctl(fd, TIOCSCTTY, 0) == 0) {
                taken = 0;
                // Given up before the end: a leader that ends with a real line
                // as its terminal would hang the line up.
                ::ioctl(fd, TIOCNOTTY);
            } else {
                taken = errno == EPERM ? 1 : -1;
            }
        }
        ::_exit(0);
    }
    if (child > 0) {
        while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
    ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
    if (taken >= 0)
        return taken == 1;
    // The kernel could not be asked: look at every process instead.
    struct stat st {};
    return ::fstat(fd, &st) == 0 && someSessionsTerminal(st.st_rdev);
}

// Whether this process sees every process: with /proc mounted hidepid, a
// user sees only its own, and another's session would look like none.
bool seesEveryProcess()
{
    if (::geteuid() == 0)
        return true;
    QFile info(QStringLiteral("/proc/self/mountinfo"));
    if (!info.open(QIODevice::ReadOnly))
        return false;
    bool hidden = false;
    // The last mount on /proc is the one in sight.
    for (QByteArray line = info.readLine(); !line.isEmpty(); line = info.readLine()) {
        const qsizetype dash = line.indexOf(" - ");
        const QList<QByteArray> mount = line.left(dash).split(' ');
        const QList<QByteArray> fs = line.mid(dash + 3).trimmed().split(' ');
        if (dash < 0 || mount.size() < 5 || mount[4] != "/proc" || fs.size() < 3 || fs[0] != "proc")
            continue;
        hidden = false;
        for (const QByteArray &option : fs[2].split(',')) {
            if (option.startsWith("hidepid="))
                hidden = option != "hidepid=0" && option != "hidepid=off";
        }
    }
    return !hidden;
}

// The slave side of a pseudo-terminal (Unix 98).
bool isPseudoTerminal(dev_t rdev)
{
    return major(rdev) >= 136 && major(rdev) <= 143;
}

// "MAJOR:MINOR" as sysfs and /proc/consoles write it.
std::optional<dev_t> deviceNumber(QByteArrayView text)
{
    const QList<QByteArray> parts = text.toByteArray().trimmed().split(':');
    bool okMajor = false;
    bool okMinor = false;
    if (parts.size() != 2)
        return std::nullopt;
    const unsigned maj = parts[0].toUInt(&okMajor);
    const unsigned min = parts[1].toUInt(&okMinor);
    if (!okMajor || !okMinor)
        return std::nullopt;
    return makedev(maj, min);
}

QByteArray smallFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly | QIODevice::Unbuffered) ? f.read(4096) : QByteArray();
}

// The consoles the kernel writes its messages to: /proc/consoles ends each
// line with the device number, and /sys/class/tty/console/active names them.
bool isSystemConsole(dev_t rdev)
{
    for (const QByteArray &line : smallFile(QStringLiteral("/proc/consoles")).split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (const auto dev = deviceNumber(fields.last()); dev && *dev == rdev)
            return true;
    }
    const QByteArray active = smallFile(QStringLiteral("/sys/class/tty/console/active"));
    for (const QByteArray &name : active.simplified().split(' ')) {
        if (name.isEmpty() || name.contains('/') || name.startsWith('.'))
            continue;
        const QString dev = QStringLiteral("/sys/class/tty/%1/dev").arg(QString::fromLatin1(name));
        if (const auto number = deviceNumber(smallFile(dev)); number && *number == rdev)
            return true;
    }
    return false;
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

// A sysfs attribute's text, its newline dropped.
QString attribute(const QString &folder, const char *name)
{
    return QString::fromUtf8(smallFile(folder + u'/' + QLatin1StringView(name))).trimmed();
}

// The USB device a tty hangs from: the nearest folder above its device that
// names a vendor. A few levels at most (port, interface, device).
QString usbDeviceFolder(const QString &ttyName)
{
    QString folder =
        QFileInfo(QStringLiteral("/sys/class/tty/%1/device").arg(ttyName)).canonicalFilePath();
    for (int up = 0; up < 4 && !folder.isEmpty() && folder != u"/"; ++up) {
        if (QFileInfo::exists(folder + QStringLiteral("/idVendor")))
            return folder;
        folder = QFileInfo(folder).path();
    }
    return {};
}

// The /dev/serial/by-id link that leads to the device, if any.
QString byIdName(const QString &real)
{
    const QDir byId(QStringLiteral("/dev/serial/by-id"));
    for (const QFileInfo &link : byId.entryInfoList(QDir::System | QDir::Files)) {
        if (link.canonicalFilePath() == real)
            return link.absoluteFilePath();
    }
    return {};
}

} // namespace

QString realDevice(const QString &device)
{
    const QString real = QFileInfo(device).canonicalFilePath();
    return real.isEmpty() ? device : real;
}

DeviceCheck checkDevice(const QString &device, Sessions sessions)
{
    const QByteArray path = QFile::encodeName(device);
    struct stat st {};
    if (::stat(path.constData(), &st) != 0)
        return errno == EACCES ? DeviceCheck::NoPermission : DeviceCheck::Missing;
    if (!S_ISCHR(st.st_mode) || isConsoleOrMultiplexer(st.st_rdev) || !inTtyClass(path, st.st_rdev))
        return DeviceCheck::NotSerialLine;
    // A pseudo-terminal is never one of the kernel's consoles.
    if (!isPseudoTerminal(st.st_rdev) && isSystemConsole(st.st_rdev))
        return DeviceCheck::SystemConsole;
    if (sessions == Sessions::Scan && someSessionsTerminal(st.st_rdev))
        return DeviceCheck::Session;
    if (isPseudoTerminal(st.st_rdev) && st.st_uid != ::geteuid() && !seesEveryProcess())
        return DeviceCheck::OthersTerminal;
    if (::access(path.constData(), R_OK | W_OK) != 0)
        return errno == EACCES ? DeviceCheck::NoPermission : DeviceCheck::Missing;
    return DeviceCheck::Ok;
}

AdapterFacts systemAdapterFacts(const QString &device)
{
    const QString real = realDevice(device);
    AdapterFacts facts;
    facts.byId = byIdName(real);
    const QString name = QFileInfo(real).fileName();
    // A name that could climb out of the class folder is no tty's.
    if (name.isEmpty() || name.startsWith(u'.'))
        return facts;
    const QString usb = usbDeviceFolder(name);
    if (usb.isEmpty())
        return facts;
    facts.maker = attribute(usb, "manufacturer");
    facts.model = attribute(usb, "product");
    facts.serialNumber = attribute(usb, "serial");
    facts.usbId = attribute(usb, "idVendor") + u':' + attribute(usb, "idProduct");
    return facts;
}

std::optional<ModemLines> systemModemLines(PortHandle handle)
{
    int bits = 0;
    // A pseudo-terminal has no modem lines: the request fails.
    if (::ioctl(handle, TIOCMGET, &bits) != 0)
        return std::nullopt;
    return ModemLines{(bits & TIOCM_DSR) != 0, (bits & TIOCM_CTS) != 0, (bits & TIOCM_CAR) != 0,
                      (bits & TIOCM_RNG) != 0};
}

std::optional<ForeignLock> foreignLock(const QString &device, bool removeStale)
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
        if (removeStale && !QFile::remove(file))
            return ForeignLock{file, pid, true};
    }
    return std::nullopt;
}

bool flockedByOther(PortHandle handle)
{
    if (::flock(handle, LOCK_EX | LOCK_NB) == 0) {
        ::flock(handle, LOCK_UN);
        return false;
    }
    return errno == EWOULDBLOCK;
}

LineClaim::Attempt LineClaim::attempt(const QString &device)
{
    // Non-blocking: a line without carrier must not hang the open.
    const int fd =
        ::open(QFile::encodeName(device).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return {errno == EBUSY ? Outcome::Busy : Outcome::Failed};
    pid_t sid = 0;
    // Answers only when the line is this process's own controlling terminal.
    if (::ioctl(fd, TIOCGSID, &sid) == 0 || anotherSessionsTerminal(fd)) {
        ::close(fd);
        return {Outcome::Session};
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int e = errno;
        ::close(fd);
        return {e == EWOULDBLOCK ? Outcome::Busy : Outcome::Failed};
    }
    return {Outcome::Held, fd, true};
}

void LineClaim::drop(Attempt &a)
{
    if (a.open)
        ::close(a.handle);
    a.open = false;
}

void LineClaim::share(PortHandle) {}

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
        ports.append({++n, info.systemLocation(), info.description(), false, {}});
    return ports;
}

QString systemDevice(int number)
{
    const QList<PortEntry> ports = systemPorts();
    if (number < 1 || number > ports.size())
        return {};
    return ports[number - 1].device;
}

void keepStandardDescriptors()
{
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) >= 0 || errno != EBADF)
            continue;
        // The lowest free number is fd itself.
        const int null = ::open("/dev/null", O_RDWR);
        if (null >= 0 && null != fd) {
            ::dup2(null, fd);
            ::close(null);
        }
    }
}

bool portEntriesApply()
{
    return true;
}

} // namespace display::platform
