#pragma once

// Helpers the tests share: a settings folder with a real settings file, and a
// process that holds a serial port the way another program would.

#include "pseudoterminal.h"
#include "settings/ayarmodul.h"
#include "settingsfolder.h"

#include "display/mscomm.h"
#include "display/portmap.h"

#include <QDir>
#include <QFile>
#include <QSerialPort>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <functional>
#include <sys/wait.h>
#include <unistd.h>

// The usual set-up of a serial test: a pseudo-terminal as the line, a
// settings folder that maps a port number to it (and, given a speed, stores
// that port and speed as well), and a serial control that finds its ports
// through that folder. A set-up that fails fails the test at once.
struct LineFixture {
    explicit LineFixture(int port, const QString &speed = {})
    {
        const bool ready =
            line.isValid() && (speed.isEmpty() ? folder.map(port, line.slavePath())
                                               : folder.use(port, line.slavePath(), speed));
        if (!ready)
            QTest::qFail(qPrintable(QStringLiteral("no test line: %1").arg(line.error())), __FILE__,
                         __LINE__);
    }
    PseudoTerminal line;
    SettingsFolder folder;
    display::MSComm comm{display::portsFrom(folder.path())};
};

// The serial console the kernel writes to (/proc/consoles), as "/dev/ttyS0";
// empty, with the reason in `why`, when there is none: a virtual console
// (/dev/tty0) is refused earlier, as no serial line at all.
inline QString serialConsole(QString &why)
{
    QFile consoles(QStringLiteral("/proc/consoles"));
    if (!consoles.open(QIODevice::ReadOnly)) {
        why = QStringLiteral("cannot read /proc/consoles");
        return {};
    }
    for (QByteArray line = consoles.readLine(); !line.isEmpty(); line = consoles.readLine()) {
        const QString name = QString::fromLatin1(line.simplified().split(' ').first());
        const QString device = QStringLiteral("/dev/") + name;
        if (name.startsWith(u"ttyS") && QFile::exists(device))
            return device;
    }
    why = QStringLiteral("no serial console (ttyS*) in /proc/consoles");
    return {};
}

// One pass of the serial control: port, settings, open, one write, close.
inline void sendPass(display::MSComm &comm, int port, const QString &settings, const QString &text)
{
    comm.setCommPort(port);
    comm.setSettings(settings);
    comm.setPortOpen(true);
    comm.setOutput(text);
    comm.setPortOpen(false);
}

inline QStringList lockFiles()
{
    return QDir(QStringLiteral("/run/lock")).entryList({QStringLiteral("LCK..*")}, QDir::Files);
}

// The name of the lock file an open of this device takes.
inline QString lockName(QString device)
{
    if (device.startsWith(u"/dev/"))
        device.remove(0, 5);
    return QStringLiteral("LCK..") + device.replace(u'/', u'_');
}

// Another process that takes something (a port, a lock) and holds it until
// this object goes away, or until it is killed as a crash would end it.
class Holder {
public:
    // take runs in the child; what it opens stays open there.
    explicit Holder(const std::function<bool()> &take)
    {
        int ready[2];
        int release[2];
        if (::pipe(ready) != 0 || ::pipe(release) != 0)
            return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(ready[0]);
            ::close(release[1]);
            // Whatever happens in take, the child never returns into the test.
            char ok = '0';
            try {
                ok = take() ? '1' : '0';
            } catch (...) {
                ::_exit(1);
            }
            if (::write(ready[1], &ok, 1) != 1)
                ::_exit(1);
            char c;
            while (::read(release[0], &c, 1) > 0) {
            }
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(release[0]);
        releaseFd_ = release[1];
        char ok = '0';
        holding_ = ::read(ready[0], &ok, 1) == 1 && ok == '1';
        ::close(ready[0]);
    }
    ~Holder() { release(); }
    Holder(const Holder &) = delete;
    Holder &operator=(const Holder &) = delete;

    bool holding() const { return holding_; }
    pid_t pid() const { return pid_; }
    // Lets go: the child closes what it holds and ends.
    void release()
    {
        if (releaseFd_ >= 0)
            ::close(releaseFd_);
        releaseFd_ = -1;
        if (pid_ > 0) {
            ::waitpid(pid_, nullptr, 0);
            removeLocksOf(pid_);
        }
        pid_ = -1;
    }
    void kill()
    {
        if (pid_ > 0)
            ::kill(pid_, SIGKILL);
        release();
    }

private:
    // A child that ends without closing (killed, or leaving Qt's port open at
    // _exit) leaves its lock files: the parent takes them away, so that no
    // later open of a reused terminal number meets them.
    static void removeLocksOf(pid_t pid)
    {
        for (const QString &name : lockFiles()) {
            QFile lock(QStringLiteral("/run/lock/") + name);
            if (!lock.open(QIODevice::ReadOnly))
                continue;
            const QByteArray first = lock.read(64).simplified().split(' ').value(0);
            lock.close();
            if (first.toLongLong() == pid)
                lock.remove();
        }
    }

    pid_t pid_ = -1;
    int releaseFd_ = -1;
    bool holding_ = false;
};

// Another program that holds a device open through QSerialPort: lock file
// and exclusive mode.
class PortHolder : public Holder {
public:
    explicit PortHolder(const QString &device)
        : Holder([device] { return (new QSerialPort(device))->open(QIODevice::ReadWrite); })
    {
    }
};
