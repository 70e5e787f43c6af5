#include "portmap.h"

#include "settings/ayarmodul.h"
#include "settings/codepage.h"
#include "settings/profile.h"

#include <QDir>
#include <QFileInfo>
#include <QSerialPortInfo>

#include <algorithm>
#include <map>

namespace display {
namespace {

const QString kSection = QStringLiteral("portlar");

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

#endif

// A relative entry is taken from the settings file's folder.
QString explicitDevice(int number, const QString &settingsFile)
{
    const QString value =
        ayarmodul::ayaroku(kSection, QStringLiteral("com%1").arg(number), settingsFile);
    if (value.isEmpty())
        return {};
    return QDir::cleanPath(QFileInfo(settingsFile).dir().absoluteFilePath(value));
}

int explicitNumber(const QByteArray &key)
{
    const QString name = codepage::decode(key);
    if (!name.startsWith(u"com", Qt::CaseInsensitive))
        return 0;
    bool ok = false;
    const int n = name.mid(3).toInt(&ok);
    return ok && n > 0 ? n : 0;
}

} // namespace

QString portDevice(int number, const QString &settingsFile)
{
    if (number < 1)
        return {};
    if (QString device = explicitDevice(number, settingsFile); !device.isEmpty())
        return device;
    return systemDevice(number);
}

QList<PortEntry> portMap(const QString &settingsFile)
{
    std::map<int, PortEntry> map;
    for (const PortEntry &entry : systemPorts())
        map[entry.number] = entry;
    for (const QByteArray &key : ayarmodul::profile::keys(kSection.toLatin1(), settingsFile)) {
        const int n = explicitNumber(key);
        if (n == 0)
            continue;
        const QString device = explicitDevice(n, settingsFile);
        if (device.isEmpty())
            continue;
        QString description;
        for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts()) {
            if (QFileInfo(info.systemLocation()).canonicalFilePath() ==
                QFileInfo(device).canonicalFilePath())
                description = info.description();
        }
        map[n] = PortEntry{n, device, description, true};
    }
    QList<PortEntry> result;
    for (const auto &[n, entry] : map)
        result.append(entry);
    return result;
}

} // namespace display
