#pragma once

#include "linesettings.h"
#include "serialplatform.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDeadlineTimer>
#include <QString>

#include <functional>
#include <memory>

namespace display {

// The steps of one serial line, each a function of its own, under the serial
// control: the control decides the order (drain before close; a failed step
// closes), the line carries them out. A real port by default; tests give
// their own to check the order.
class SerialLine {
public:
    enum class Result {
        Ok,
        NoDevice,
        Busy,
        PermissionDenied,
        BadSettings,
        Failed,
        HungUp,
        Stalled,
        Stopped // a stop was asked for (a signal, or the thread's owner)
    };

    virtual ~SerialLine() = default;
    virtual Result open(const QString &device, const LineSettings &settings) = 0;
    virtual Result configure(const LineSettings &settings) = 0;
    // Hands every byte to the driver. Stalled when the line has taken nothing
    // for idleMs; a line that keeps moving is given the time it needs.
    virtual Result write(QByteArrayView bytes, int idleMs) = 0;
    // Waits until the bytes have left the port, with the same rule.
    virtual Result drain(int idleMs) = 0;
    // Drops what still waits to be sent, so a close cannot block on it.
    virtual void discard() = 0;
    // What came back: waits for bytes until max arrived or the deadline
    // passed; Stopped ends it early. Lines that cannot read return nothing.
    virtual QByteArray read(qsizetype /*max*/, QDeadlineTimer /*deadline*/) { return {}; }
    // The modem lines the line can read, if any.
    virtual std::optional<platform::ModemLines> modemLines() { return std::nullopt; }
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    // The system's handle of the open line, for the claim to share; none
    // where there is no such handle.
    virtual std::optional<platform::PortHandle> handle() const { return std::nullopt; }
    // The platform's words for the last failure.
    virtual QString errorText() const = 0;
};

// A real port.
std::unique_ptr<SerialLine> makeSerialPortLine();

// What every new serial control is given: a real port, unless a benchmark or
// a test has put in a line of its own (one that is as slow as a real wire,
// say). An empty factory puts the real port back. Any thread.
using SerialLineFactory = std::function<std::unique_ptr<SerialLine>()>;
void setSerialLineFactory(SerialLineFactory factory);
std::unique_ptr<SerialLine> makeSerialLine();

} // namespace display
