#pragma once

// Helpers the tests share: a settings folder with a real settings file, and a
// process that holds a serial port the way another program would.

#include "pseudoterminal.h"
#include "settings/ayarmodul.h"
#include "settingsfolder.h"

#include "display/mscomm.h"
#include "display/portmap.h"

#include <QDir>
#include <QSerialPort>
#include <QTemporaryDir>
#include <QTest>

#include <sys/wait.h>
#include <unistd.h>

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
