#pragma once

#include "settings/ayarmodul.h"

#include <QFile>
#include <QTemporaryDir>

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
