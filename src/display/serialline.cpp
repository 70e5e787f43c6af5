/*
 * Carries out the steps of a serial line on a QSerialPort, turning Qt's errors and the platform
 * calls' outcomes into one Result, and hands out new lines through a replaceable factory. Bytes
 * pass from write through Qt's buffer into the driver's queue; drain then waits for that queue,
 * while discard throws it away. With a finite limit, write and read wait at most 50 ms at a time,
 * checking for a stop in between.
 */
#include "serialline.h"

#include "serialplatform.h"
#include "stoprequest.h"

#include <QDeadlineTimer>
#include <QMutex>
#include <QSerialPort>

namespace display {
namespace {

// A serial port through QSerialPort, with the drain and the progress watch Qt
// leaves to the platform.
class SerialPortLine final : public SerialLine {
public:
    Result open(const QString &device, const LineSettings &s) override
    {
        port_.setPortName(device);
        // The port is still closed, so Qt only stores these values and applies them during the
        // open; the result can be ignored here, while configure reports it.
        applySettings(s);
        port_.setFlowControl(QSerialPort::NoFlowControl);
        if (port_.open(QIODevice::ReadWrite))
            return Result::Ok;
        switch (port_.error()) {
        case QSerialPort::DeviceNotFoundError: return Result::NoDevice;
        // Access was checked before, so what stands in the way is a lock or
        // an exclusive open by another program.
        case QSerialPort::PermissionError: return Result::Busy;
        case QSerialPort::UnsupportedOperationError: return Result::BadSettings;
        default: return Result::Failed;
        }
    }

    Result configure(const LineSettings &s) override
    {
        return applySettings(s) ? Result::Ok : Result::BadSettings;
    }

    Result write(QByteArrayView bytes, int idleMs) override
    {
        if (port_.write(bytes.data(), bytes.size()) != bytes.size())
            return writeFailure();
        // Progress is a fall in this total. Bytes moving from Qt's buffer to the driver's queue
        // leave it unchanged, so they do not count.
        qint64 last = pending();
        QDeadlineTimer idle(idleMs);
        while (port_.bytesToWrite() > 0) {
            if (stop::stopping())
                return Result::Stopped;
            if (!port_.waitForBytesWritten(int(std::min<qint64>(idle.remainingTime(), 50)))) {
                const QSerialPort::SerialPortError e = port_.error();
                // A time-out here only ends one short wait; whether the line has stalled is
                // decided below.
                if (e != QSerialPort::TimeoutError && e != QSerialPort::NoError)
                    return writeFailure();
            }
            const qint64 now = pending();
            if (now < last) {
                last = now;
                // Each fall restarts the full limit: with idleMs 1000, going from 500 pending
                // bytes to 480 sets last to 480 and gives the line another 1000 ms.
                idle.setRemainingTime(idleMs);
            } else if (idle.hasExpired()) {
                return Result::Stalled;
            }
        }
        // Only Qt's buffer is known to be empty here; the driver may still hold bytes, which drain
        // waits for.
        return Result::Ok;
    }

    Result drain(int idleMs) override
    {
        switch (platform::drain(port_.handle(), idleMs)) {
        case platform::DrainResult::Done: return Result::Ok;
        case platform::DrainResult::TimedOut: return Result::Stalled;
        case platform::DrainResult::HungUp: return Result::HungUp;
        case platform::DrainResult::Stopped: return Result::Stopped;
        }
        return Result::Failed;
    }

    void discard() override { platform::discardOutput(port_.handle()); }
    QByteArray read(qsizetype max, QDeadlineTimer deadline) override
    {
        QByteArray in;
        // Clears what an earlier call left, so the error test after the wait judges this read
        // alone.
        port_.clearError();
        while (in.size() < max && !stop::stopping()) {
            in += port_.read(max - in.size());
            if (in.size() >= max || deadline.hasExpired())
                break;
            // An event wait, in short steps so that a stop is heard.
            if (!port_.waitForReadyRead(int(std::min<qint64>(deadline.remainingTime(), 50))) &&
                port_.error() != QSerialPort::TimeoutError && port_.error() != QSerialPort::NoError)
                break; // the line went away: nothing more will come
        }
        // Whatever arrived is returned, possibly nothing; a stop, a passed deadline and a lost
        // line look the same to the caller.
        return in;
    }
    std::optional<platform::ModemLines> modemLines() override
    {
        return platform::modemLines(port_.handle());
    }
    void close() override { port_.close(); }
    bool isOpen() const override { return port_.isOpen(); }
    std::optional<platform::PortHandle> handle() const override { return port_.handle(); }
    QString errorText() const override { return port_.errorString(); }

private:
    bool applySettings(const LineSettings &s)
    {
        // Each setter runs, so every property is set even when one is refused.
        const bool speed = port_.setBaudRate(s.speed);
        const bool parity = port_.setParity(s.parity);
        const bool data = port_.setDataBits(s.dataBits);
        const bool stop = port_.setStopBits(s.stopBits);
        return speed && parity && data && stop;
    }

    // Bytes not yet on the wire: in Qt's buffer and in the driver's queue.
    qint64 pending() const { return port_.bytesToWrite() + platform::queuedOutput(port_.handle()); }

    Result writeFailure() const
    {
        return platform::hungUp(port_.handle()) ? Result::HungUp : Result::Failed;
    }

    QSerialPort port_;
};

} // namespace

std::unique_ptr<SerialLine> makeSerialPortLine()
{
    return std::make_unique<SerialPortLine>();
}

namespace {

// Guards lineFactory, which may be set and read from different threads.
QMutex factoryLock;
SerialLineFactory lineFactory;

} // namespace

void setSerialLineFactory(SerialLineFactory factory)
{
    const QMutexLocker lock(&factoryLock);
    lineFactory = std::move(factory);
}

std::unique_ptr<SerialLine> makeSerialLine()
{
    // The factory is copied under the lock but called after its release, so a slow one holds up no
    // other thread and one that calls back into these functions cannot deadlock on the
    // non-recursive mutex.
    SerialLineFactory factory;
    {
        const QMutexLocker lock(&factoryLock);
        factory = lineFactory;
    }
    return factory ? factory() : makeSerialPortLine();
}

} // namespace display
