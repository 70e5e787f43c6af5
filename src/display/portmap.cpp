#include "portmap.h"

#include "settings/ayarmodul.h"
#include "settings/codepage.h"
#include "settings/profile.h"

#include <QDir>
#include <QFileInfo>
#include <QSerialPortInfo>

#include <algorithm>
#include <limits>
#include <map>

namespace display {
namespace {

constexpr QByteArrayView kSection = "portlar";

#ifdef Q_OS_WIN

QList<PortEntry> systemPorts()
{
    QList<PortEntry> ports;
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts()) {
        const QString name = info.portName();
        bool ok = false;
        const int n = name.startsWith(u"COM", Qt::CaseInsensitive) ? name.mid(3).toInt(&ok) : 0;
        if (ok && n > 0)
            ports.append({n, name, info.description(), false});
    }
    return ports;
}

QString systemDevice(int number)
{
    return QStringLiteral("COM%1").arg(number);
}

// A port number is COMn itself: the section "portlar" is for Linux.
constexpr bool kPortEntries = false;

#else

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

constexpr bool kPortEntries = true;

#endif

// A relative entry is taken from the settings file's folder.
QString absoluteDevice(const QByteArray &value, const QString &settingsFile)
{
    return QDir::cleanPath(QFileInfo(settingsFile).dir().absoluteFilePath(codepage::decode(value)));
}

// "com<n>" with n a plain decimal number, leading zeros allowed; else 0.
int explicitNumber(const QByteArray &key)
{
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
    if (!kPortEntries)
        return devices;
    for (const auto &[key, value] : ayarmodul::profile::entries(kSection, settingsFile)) {
        const int n = explicitNumber(key);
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
    if (const auto it = explicitMap.find(number); it != explicitMap.end())
        return it->second;
    return systemDevice(number);
}

std::function<QString(int)> portsFrom(const QString &settingsFolder)
{
    return [settingsFolder](int number) {
        return portDevice(number, ayarmodul::ayaryolu(settingsFolder));
    };
}

QList<PortEntry> portMap(const QString &settingsFile)
{
    std::map<int, PortEntry> map;
    const QList<PortEntry> system = systemPorts();
    for (const PortEntry &entry : system)
        map[entry.number] = entry;
    for (const auto &[n, device] : explicitDevices(settingsFile)) {
        QString description;
        const QString canonical = QFileInfo(device).canonicalFilePath();
        for (const PortEntry &entry : system) {
            if (!canonical.isEmpty() && QFileInfo(entry.device).canonicalFilePath() == canonical)
                description = entry.description;
        }
        map[n] = PortEntry{n, device, description, true};
    }
    QList<PortEntry> result;
    for (const auto &[n, entry] : map)
        result.append(entry);
    return result;
}

} // namespace display
