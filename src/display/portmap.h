#pragma once

#include "serialerror.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

// Port numbers as the operator knows them (COM1, COM2, ...) and the devices
// behind them.
namespace display {

struct PortEntry {
    int number = 0;
    QString device;
    QString description;          // what the system knows of the device, may be empty
    bool explicitEntry = false;   // from the settings file's "portlar" section
    std::optional<Cause> refused; // why the line is never opened (a session, a console)
};

// The device behind a port number, or the empty text when there is none.
// On Linux an entry "com<n>" in the section "portlar" of the settings file
// wins; otherwise the system's serial ports are numbered as Wine does.
QString portDevice(int number, const QString &settingsFile);

// Resolves port numbers through the settings file in the given folder, read
// afresh at every open.
std::function<QString(int)> portsFrom(const QString &settingsFolder);

// The whole map as it stands, ascending by number.
QList<PortEntry> portMap(const QString &settingsFile);

} // namespace display
