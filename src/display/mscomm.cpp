#include "mscomm.h"

#include "portmap.h"
#include "serialplatform.h"
#include "settings/ayarmodul.h"
#include "settings/codepage.h"

#include <QDeadlineTimer>

#include <limits>

namespace display {
namespace {

// Slack on top of the wire time before a line counts as stalled.
constexpr int kSlackMs = 1000;

} // namespace

MSComm::MSComm(QString settingsFolder) : settingsFolder_(std::move(settingsFolder)) {}

MSComm::~MSComm()
{
    abandon();
}

QString MSComm::label() const
{
    if (device_.isEmpty())
        return QStringLiteral("COM%1").arg(commPort_);
    return QStringLiteral("COM%1 (%2)").arg(commPort_).arg(device_);
}

void MSComm::fail(SerialFault fault, const QString &what)
{
    const QString message = label() + QStringLiteral(": ") + what;
    abandon();
    throw SerialError(fault, message);
}

void MSComm::abandon()
{
    if (!port_.isOpen())
        return;
    platform::discardOutput(port_.handle());
    port_.close();
}

void MSComm::setCommPort(int number)
{
    if (port_.isOpen())
        fail(SerialFault::BadPort, QStringLiteral("port is already open"));
    if (number < 1 || number > std::numeric_limits<qint16>::max()) {
        commPort_ = number;
        device_.clear();
        fail(SerialFault::BadPort, QStringLiteral("invalid port number"));
    }
    commPort_ = number;
    device_.clear();
}

void MSComm::setSettings(const QString &settings)
{
    const std::optional<LineSettings> parsed = parseLineSettings(settings);
    if (!parsed)
        fail(SerialFault::BadSettings,
             QStringLiteral("invalid line settings \"%1\"").arg(settings));
    settings_ = *parsed;
    if (port_.isOpen()) {
        const bool ok = port_.setBaudRate(settings_.speed) && port_.setParity(settings_.parity) &&
                        port_.setDataBits(settings_.dataBits) &&
                        port_.setStopBits(settings_.stopBits);
        if (!ok)
            fail(SerialFault::BadSettings,
                 QStringLiteral("line settings refused: %1").arg(port_.errorString()));
    }
}

void MSComm::setPortOpen(bool open)
{
    if (open && !port_.isOpen())
        this->open();
    else if (!open && port_.isOpen())
        close();
}

void MSComm::open()
{
    device_ = portDevice(commPort_, ayarmodul::ayaryolu(settingsFolder_));
    if (device_.isEmpty())
        fail(SerialFault::NoDevice, QStringLiteral("no such port"));
    switch (platform::checkDevice(device_)) {
    case platform::DeviceCheck::Ok: break;
    case platform::DeviceCheck::Missing:
        fail(SerialFault::NoDevice, QStringLiteral("no such device"));
    case platform::DeviceCheck::NotTerminal:
        fail(SerialFault::NotTerminal, QStringLiteral("not a serial device"));
    case platform::DeviceCheck::NoPermission:
        fail(SerialFault::PermissionDenied,
             QStringLiteral("permission denied; add your user to the dialout group"));
    }

    port_.setPortName(device_);
    port_.setBaudRate(settings_.speed);
    port_.setParity(settings_.parity);
    port_.setDataBits(settings_.dataBits);
    port_.setStopBits(settings_.stopBits);
    port_.setFlowControl(QSerialPort::NoFlowControl);
    if (port_.open(QIODevice::ReadWrite)) {
        written_ = 0;
        return;
    }

    switch (port_.error()) {
    case QSerialPort::DeviceNotFoundError:
        fail(SerialFault::NoDevice, QStringLiteral("no such device"));
    case QSerialPort::PermissionError:
        // Access was checked above, so what stands in the way is a lock or an
        // exclusive open by another program.
        fail(SerialFault::Busy, QStringLiteral("in use by another program"));
    case QSerialPort::UnsupportedOperationError:
        fail(SerialFault::BadSettings,
             QStringLiteral("line settings refused: %1").arg(port_.errorString()));
    default:
        fail(SerialFault::OpenFailed, QStringLiteral("cannot open: %1").arg(port_.errorString()));
    }
}

int MSComm::wireTimeMs(qint64 bytes) const
{
    const qint64 bits = bytes * settings_.bitsPerCharacter();
    const qint64 ms = (bits * 1000 + settings_.speed - 1) / settings_.speed;
    return int(std::min<qint64>(ms + kSlackMs, std::numeric_limits<int>::max()));
}

void MSComm::setOutput(const QString &text)
{
    if (!port_.isOpen())
        fail(SerialFault::WriteFailed, QStringLiteral("port is not open"));
    const QByteArray bytes = codepage::encode(text);
    if (bytes.isEmpty())
        return;
    if (port_.write(bytes) != bytes.size())
        failWrite();
    written_ += bytes.size();

    QDeadlineTimer deadline(wireTimeMs(bytes.size()));
    while (port_.bytesToWrite() > 0) {
        if (deadline.hasExpired())
            fail(SerialFault::Stalled, QStringLiteral("the line does not take the bytes"));
        if (!port_.waitForBytesWritten(int(deadline.remainingTime()))) {
            const QSerialPort::SerialPortError error = port_.error();
            if (error != QSerialPort::TimeoutError && error != QSerialPort::NoError)
                failWrite();
        }
    }
}

void MSComm::failWrite()
{
    if (platform::hungUp(port_.handle()))
        fail(SerialFault::HangUp, QStringLiteral("the line hung up"));
    fail(SerialFault::WriteFailed, QStringLiteral("write failed: %1").arg(port_.errorString()));
}

void MSComm::close()
{
    // Qt restores the line settings on close, before queued bytes have left at
    // the speed they were written with: wait for them first.
    switch (platform::drain(port_.handle(), wireTimeMs(written_))) {
    case platform::DrainResult::Done: break;
    case platform::DrainResult::TimedOut:
        fail(SerialFault::Stalled, QStringLiteral("the line does not take the bytes"));
    case platform::DrainResult::HungUp:
        fail(SerialFault::HangUp, QStringLiteral("the line hung up"));
    }
    port_.close();
}

} // namespace display
