#include "serialplatform.h"

#include "queuewait.h"

#include <QSerialPortInfo>

#include <windows.h>

#include <algorithm>

// Windows: COMn names are the devices, and the system opens a port for one
// program at a time.
namespace display::platform {
namespace {

// The bytes still in the driver's output queue; -1 when the port cannot tell.
qint64 outQueue(PortHandle handle)
{
    COMSTAT status{};
    DWORD errors = 0;
    return ClearCommError(handle, &errors, &status) ? qint64(status.cbOutQue) : -1;
}

} // namespace

QString realDevice(const QString &device)
{
    return device;
}

DeviceCheck checkDevice(const QString &)
{
    return DeviceCheck::Ok; // COMn names are checked by the open itself
}

std::optional<ForeignLock> foreignLock(const QString &, bool)
{
    return std::nullopt;
}

bool flockedByOther(PortHandle)
{
    return false;
}

// The system itself opens a COM port for one program at a time.
LineClaim::Outcome LineClaim::take(const QString &)
{
    return Outcome::Held;
}

void LineClaim::release()
{
    held_ = false;
}

qint64 queuedOutput(PortHandle handle)
{
    return std::max<qint64>(outQueue(handle), 0);
}

DrainResult drain(PortHandle handle, int idleMs)
{
    // FlushFileBuffers has no time-out: wait for the driver's queue to empty
    // while it keeps moving, and flush only the last bytes in the transmitter.
    const DrainResult queue = waitWhileQueued([handle] { return outQueue(handle); }, idleMs);
    if (queue != DrainResult::Done)
        return queue;
    return FlushFileBuffers(handle) ? DrainResult::Done : DrainResult::HungUp;
}

bool hungUp(PortHandle)
{
    return false;
}

void discardOutput(PortHandle handle)
{
    PurgeComm(handle, PURGE_TXABORT | PURGE_TXCLEAR);
}

QList<PortEntry> systemPorts()
{
    QList<PortEntry> ports;
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts()) {
        const QString name = info.portName();
        bool ok = false;
        const int n = name.startsWith(u"COM", Qt::CaseInsensitive) ? name.mid(3).toInt(&ok) : 0;
        if (ok && n > 0)
            ports.append({n, name, info.description(), false, {}});
    }
    return ports;
}

QString systemDevice(int number)
{
    return QStringLiteral("COM%1").arg(number);
}

// A program without a console has no standard handles to be taken.
void keepStandardDescriptors() {}

// A port number is COMn itself: the section "portlar" is for Linux.
bool portEntriesApply()
{
    return false;
}

} // namespace display::platform
