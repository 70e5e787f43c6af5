#pragma once

// Helpers the tests share: a settings folder with a real settings file, and a
// process that holds a serial port the way another program would.

#include "pseudoterminal.h"
#include "settings/ayarmodul.h"

#include "display/mscomm.h"
#include "display/portmap.h"

#include <QDir>
#include <QSerialPort>
#include <QTemporaryDir>
#include <QTest>

#include <sys/wait.h>
#include <unistd.h>

// A temporary folder whose settings file maps port numbers to devices.
class SettingsFolder {
public:
    SettingsFolder() { QFile::setPermissions(dir_.path(), QFile::Permissions(0x7755)); }
    QString path() const { return dir_.path(); }
    QString file() const { return ayarmodul::ayaryolu(dir_.path()); }

    bool set(const QString &key, const QString &value) const
    {
        return ayarmodul::ayaryaz(QStringLiteral("ayar"), key, value, file());
    }
    bool store(const QString &port, const QString &speed) const
    {
        return set(QStringLiteral("teraziport"), port) && set(QStringLiteral("terazihiz"), speed);
    }
    bool map(int number, const QString &device) const
    {
        return ayarmodul::ayaryaz(QStringLiteral("portlar"), QStringLiteral("com%1").arg(number),
                                  device, file());
    }
    // Stores the port and speed and maps the port to the device.
    bool use(int number, const QString &device, const QString &speed = QStringLiteral("9600")) const
    {
        return store(QString::number(number), speed) && map(number, device);
    }
    // Maps the ports a scan probes, 1 to 10: the given ones to their devices,
    // the others to paths where nothing is.
    bool mapScan(const QList<std::pair<int, QString>> &present) const
    {
        for (int n = 1; n <= 10; ++n) {
            if (!map(n, path() + QStringLiteral("/absent%1").arg(n)))
                return false;
        }
        for (const auto &[n, device] : present) {
            if (!map(n, device))
                return false;
        }
        return true;
    }

private:
    QTemporaryDir dir_;
};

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

// Another process that holds a device open through QSerialPort (lock file
// and exclusive mode) until this object goes away.
class PortHolder {
public:
    explicit PortHolder(const QString &device)
    {
        int ready[2];
        int release[2];
        if (::pipe(ready) != 0 || ::pipe(release) != 0)
            return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(ready[0]);
            ::close(release[1]);
            QSerialPort port(device);
            const char ok = port.open(QIODevice::ReadWrite) ? '1' : '0';
            if (::write(ready[1], &ok, 1) != 1)
                ::_exit(1);
            char c;
            while (::read(release[0], &c, 1) > 0) {
            }
            port.close();
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(release[0]);
        releaseFd_ = release[1];
        char ok = '0';
        holding_ = ::read(ready[0], &ok, 1) == 1 && ok == '1';
        ::close(ready[0]);
    }
    ~PortHolder()
    {
        if (releaseFd_ >= 0)
            ::close(releaseFd_);
        if (pid_ > 0)
            ::waitpid(pid_, nullptr, 0);
    }
    bool holding() const { return holding_; }

private:
    pid_t pid_ = -1;
    int releaseFd_ = -1;
    bool holding_ = false;
};
