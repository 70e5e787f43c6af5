/*
 * Turns port numbers into device paths from two sources, the settings file's section and the ports
 * the system reports, the former taking precedence. The single lookup and the full list read the
 * section through the same helper, so they agree on which entry counts. The list also borrows
 * descriptions from system ports and marks devices that must not be opened.
 */
#include "portmap.h"

#include "serialerror.h"
#include "serialplatform.h"

#include "settings/ayarmodul.h"
#include "settings/codepage.h"
#include "settings/profile.h"

#include <QDir>
#include <QFileInfo>

#include <limits>
#include <map>

namespace display {
namespace {

// A relative entry is taken from the settings file's folder.
QString absoluteDevice(const QByteArray &value, const QString &settingsFile)
{
    return QDir::cleanPath(QFileInfo(settingsFile).dir().absoluteFilePath(codepage::decode(value)));
}

// "com<n>" with n a plain decimal number, leading zeros allowed; else 0.
int explicitNumber(const QByteArray &key)
{
    // At most ten digits keep n below 10000000000, so the qint64 sum cannot overflow before the
    // range check. "COM007" gives 7; "com0" and "com4294967296" give 0.
    if (key.size() < 4 || key.size() > 3 + 10 || qstrnicmp(key.constData(), "com", 3) != 0)
        return 0;
    qint64 n = 0;
    for (char c : key.sliced(3)) {
        if (c < '0' || c > '9')
            return 0;
        n = n * 10 + (c - '0');
    }
    return n > 0 && n <= std::numeric_limits<int>::max() ? int(n) : 0;
}

// The section "portlar" read once: the first entry for each number wins, as
// a read of that key would find it.
std::map<int, QString> explicitDevices(const QString &settingsFile)
{
    std::map<int, QString> devices;
    if (!platform::portEntriesApply())
        return devices;
    for (const auto &[key, value] :
         ayarmodul::profile::entries(codepage::encode(ayarmodul::kPortsSection), settingsFile)) {
        const int n = explicitNumber(key);
        // An empty value is skipped without taking its number, so a later entry for it still
        // counts. "com03" and "com3" are the same number here.
        if (n == 0 || value.isEmpty() || devices.contains(n))
            continue;
        devices[n] = absoluteDevice(value, settingsFile);
    }
    return devices;
}

} // namespace

QString portDevice(int number, const QString &settingsFile)
{
    if (number < 1)
        return {};
    const std::map<int, QString> explicitMap = explicitDevices(settingsFile);
    // An explicit device is returned without a look at whether it exists; there is no fallback to
    // the system's port.
    if (const auto it = explicitMap.find(number); it != explicitMap.end())
        return it->second;
    return platform::systemDevice(number);
}

std::function<QString(int)> portsFrom(const QString &settingsFolder)
{
    // The folder is captured by value, so the function may outlive the argument.
    return [settingsFolder](int number) {
        return portDevice(number, ayarmodul::ayaryolu(settingsFolder));
    };
}

QList<PortEntry> portMap(const QString &settingsFile)
{
    std::map<int, PortEntry> map;
    const QList<PortEntry> system = platform::systemPorts();
    for (const PortEntry &entry : system)
        map[entry.number] = entry;
    for (const auto &[n, device] : explicitDevices(settingsFile)) {
        QString description;
        const QString canonical = QFileInfo(device).canonicalFilePath();
        for (const PortEntry &entry : system) {
            // A missing file has an empty canonical path; without the first test two missing
            // devices would match and share a description.
            if (!canonical.isEmpty() && QFileInfo(entry.device).canonicalFilePath() == canonical)
                description = entry.description;
        }
        map[n] = PortEntry{n, device, description, true, std::nullopt};
    }
    QList<PortEntry> result;
    for (auto &[n, entry] : map) {
        // A refused device stays in the list, marked with its cause.
        switch (platform::checkDevice(platform::realDevice(entry.device))) {
        case platform::DeviceCheck::Session: entry.refused = Cause::Session; break;
        case platform::DeviceCheck::OthersTerminal: entry.refused = Cause::OthersTerminal; break;
        case platform::DeviceCheck::SystemConsole: entry.refused = Cause::SystemConsole; break;
        default: break;
        }
        result.append(entry);
    }
    return result;
}

} // namespace display
