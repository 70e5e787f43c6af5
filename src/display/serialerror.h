#pragma once

#include <QString>

#include <stdexcept>

namespace display {

// Causes a user can act on; callers that only need "failed" ignore them.
enum class SerialFault {
    BadPort,          // port number refused
    BadSettings,      // line settings refused
    NoDevice,         // nothing behind that port number
    NotSerialLine,    // the mapped path is no serial line
    PermissionDenied, // no right to open the device
    Busy,             // held by another program
    OpenFailed,
    WriteFailed,
    HangUp,  // the line went away while in use
    Stalled, // the line did not take the bytes in time
    Stopped, // a signal asked the program to end, or the window its stop
};

// Lines that are someone else's, never written to.
inline const QString kSessionCause = QStringLiteral("a terminal session, not a display line");
inline const QString kConsoleCause = QStringLiteral("the system console");

class SerialError : public std::runtime_error {
public:
    SerialError(SerialFault fault, const QString &message)
        : std::runtime_error(message.toStdString()), fault_(fault)
    {
    }
    SerialFault fault() const { return fault_; }
    QString message() const { return QString::fromStdString(what()); }

private:
    SerialFault fault_;
};

} // namespace display
