#include "serialplatform.h"

#include "queuewait.h"

#include <QSerialPortInfo>

#include <windows.h>

#include <algorithm>
#include <atomic>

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

std::atomic<DWORD> injectedOpenError{0};

// The error code of opening the port for this program alone; 0 when it opens.
DWORD openError(const QString &device)
{
    if (const DWORD injected = injectedOpenError.load())
        return injected;
    const std::wstring path = (QStringLiteral("\\\\.\\") + device).toStdWString();
    HANDLE h = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                           FILE_FLAG_OVERLAPPED, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return GetLastError();
    CloseHandle(h);
    return 0;
}

} // namespace

QString realDevice(const QString &device)
{
    return device;
}

DeviceCheck checkDevice(const QString &device, Sessions)
{
    switch (openError(device)) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME: return DeviceCheck::Missing;
    // Windows opens a COM port for one program at a time: a refusal means
    // another program has it.
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION: return DeviceCheck::Busy;
    default: return DeviceCheck::Ok; // anything else is the open's own to report
    }
}

AdapterFacts systemAdapterFacts(const QString &device)
{
    AdapterFacts facts;
    const QSerialPortInfo info(device);
    if (info.isNull())
        return facts;
    facts.maker = info.manufacturer();
    facts.serialNumber = info.serialNumber();
    if (info.hasVendorIdentifier() && info.hasProductIdentifier())
        facts.usbId = QStringLiteral("%1:%2")
                          .arg(info.vendorIdentifier(), 4, 16, QLatin1Char('0'))
                          .arg(info.productIdentifier(), 4, 16, QLatin1Char('0'));
    facts.systemName = info.description();
    return facts;
}

std::optional<ModemLines> systemModemLines(PortHandle handle)
{
    DWORD status = 0;
    if (!GetCommModemStatus(handle, &status))
        return std::nullopt;
    return ModemLines{(status & MS_DSR_ON) != 0, (status & MS_CTS_ON) != 0,
                      (status & MS_RLSD_ON) != 0, (status & MS_RING_ON) != 0};
}

void injectOpenError(unsigned long code)
{
    injectedOpenError.store(code);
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
LineClaim::Attempt LineClaim::attempt(const QString &)
{
    return {Outcome::Held};
}

void LineClaim::drop(Attempt &a)
{
    if (a.open)
        CloseHandle(a.handle);
    a.open = false;
}

// A second handle of the port keeps it open after QSerialPort's close, so the
// driver's close runs when ours goes, on a thread that can be given up.
// Without a copy, the port's own close stays the last one.
void LineClaim::share(PortHandle portHandle)
{
    const HANDLE self = GetCurrentProcess();
    HANDLE copy = nullptr;
    if (portHandle != INVALID_HANDLE_VALUE &&
        DuplicateHandle(self, portHandle, self, &copy, 0, FALSE, DUPLICATE_SAME_ACCESS))
        hold({Outcome::Held, copy, true});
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

// A port whose adapter was pulled out answers no status request.
bool hungUp(PortHandle handle)
{
    return outQueue(handle) < 0;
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
