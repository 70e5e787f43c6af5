#pragma once

#include <QString>
#include <QStringList>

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

// Every cause a line can fail with, one wording each in English (the command
// line) and in Turkish (the windows), both from one table. Some take facts,
// %1 and on, in the order given with each.
enum class Cause {
    BadPort,
    AlreadyOpen,
    BadSettingsText,   // %1 the settings text
    BadSpeed,          // %1 the speed, %2 and %3 the range
    SettingsRefused,   // %1 the speed, %2 the system's words
    NoPort,            // the number names no device
    NoDevice,          // the device named is not there
    NotSerialLine,     // a file or a device that is no serial line
    Session,           // a shell's or a login's terminal
    OthersTerminal,    // another user's pseudo-terminal, not known to be no session
    SystemConsole,     // the console the kernel writes to
    NoPermission,      // this user may not open it
    Busy,              // held, by whom unknown
    BusyProcess,       // %1 the process, %2 its lock file
    BusyLockFile,      // %1 the lock file, which names no process
    StaleLock,         // %1 the process that ended, %2 its lock file
    OpenRefused,       // the open failed, the system says not why
    OpenFailed,        // %1 the system's words
    NotAnswering,      // %1 seconds the open was waited for
    CloseNotAnswering, // %1 seconds the last close was waited for
    NotOpen,           // a write to a closed port
    StepFailed,        // %1 the step (write, drain, configure), %2 the system's words
    HungUp,            // the far side or the adapter went away
    Stalled,           // %1 seconds without a byte taken
    Stopped,           // the window's stop
    StoppedBySignal,   // a signal
};

SerialFault faultOf(Cause cause);
// The cause as a fixed English word in snake_case, "busy_process", for
// machines: unlike the wordings it is never reworded.
const char *causeCode(Cause cause);
QString englishCause(Cause cause, const QStringList &facts = {});
QString turkishCause(Cause cause, const QStringList &facts = {});

class SerialError : public std::runtime_error {
public:
    // `where` names the port (and device) the cause is about.
    SerialError(const QString &where, Cause cause, const QStringList &facts = {})
        : std::runtime_error(
              (where + QStringLiteral(": ") + englishCause(cause, facts)).toStdString()),
          cause_(cause), facts_(facts)
    {
    }
    SerialFault fault() const { return faultOf(cause_); }
    Cause cause() const { return cause_; }
    // With the port and device, in English.
    QString message() const { return QString::fromStdString(what()); }
    // Without the port, in the operator's Turkish.
    QString turkish() const { return turkishCause(cause_, facts_); }
    // Without the port, in English.
    QString english() const { return englishCause(cause_, facts_); }

private:
    Cause cause_;
    QStringList facts_;
};

} // namespace display
