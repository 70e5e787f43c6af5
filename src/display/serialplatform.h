#pragma once

#include "portmap.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

// The few serial-line operations Qt leaves to the platform.
#ifdef Q_OS_WIN
using HANDLE = void *;
#endif

namespace display::platform {

// What QSerialPort::handle() gives: a descriptor, or a Windows handle.
#ifdef Q_OS_WIN
using PortHandle = HANDLE;
#else
using PortHandle = int;
#endif

// The device itself, links followed, so one device has one name, one lock
// and one busy check however it is reached. A path that does not resolve is
// returned as given.
QString realDevice(const QString &device);

enum class DeviceCheck {
    Ok,
    Missing,
    NotSerialLine,
    NoPermission,
    Session,
    OthersTerminal, // another user's pseudo-terminal where their processes are hidden
    SystemConsole,
    Busy,
};

// Where a line's use as some session's terminal is looked for: in every
// process's /proc entry (nothing opened), or by the claim once the line is
// open, which asks the kernel and costs the same with any number of processes.
enum class Sessions { Scan, AtClaim };

// Whether the path names a serial line this process may open. Linux: a
// terminal device of the system's tty class, and not the controlling
// terminal, a console or the pseudo-terminal multiplexer; a line that is some
// session's controlling terminal (a shell's, a login's) or a console the
// kernel writes to is no display either; nor, where /proc hides other users'
// processes, another user's pseudo-terminal, since whether it is a session
// cannot be told; nothing is created or opened.
// Windows: the port opens for this program alone, and is closed again.
DeviceCheck checkDevice(const QString &device, Sessions sessions = Sessions::Scan);

// A lock file another program keeps on the device, as UUCP tools, lockdev,
// minicom, picocom and Qt write them.
struct ForeignLock {
    QString file;
    qint64 pid = 0;     // 0 when the file names no process that can be read
    bool stale = false; // its process has ended, but the file could not be removed
};

// The lock another live process holds on the device, if any. A lock whose
// process is gone is removed (removeStale) or passed over; one that cannot be
// read is honoured.
std::optional<ForeignLock> foreignLock(const QString &device, bool removeStale = true);

// Whether another open of the line holds an flock on it, as programs that
// write no lock file do (picocom). The handle itself must hold none.
bool flockedByOther(PortHandle handle);

// Our hold on a line while it is open: an flock of our own beside the lock
// file and the exclusive mode, so programs that lock with flock see the line
// busy too. Released when it goes.
class LineClaim {
public:
    enum class Outcome { Held, Busy, Session, Failed };
    struct Attempt {
        Outcome outcome = Outcome::Failed;
        PortHandle handle{};
        bool open = false; // handle is open and must be kept or closed
    };

    LineClaim() = default;
    ~LineClaim() { release(); }
    LineClaim(const LineClaim &) = delete;
    LineClaim &operator=(const LineClaim &) = delete;

    // Opens and claims the device, touching no LineClaim: it may run on a
    // thread that is given up.
    static Attempt attempt(const QString &device);
    // Closes what an attempt opened, where no claim will hold it.
    static void drop(Attempt &a);
    // Holds what an attempt got, in place of anything held before.
    void hold(const Attempt &a)
    {
        release();
        handle_ = a.handle;
        held_ = a.open;
    }
    // Once the port is open, a handle of its own beside the port's (Windows),
    // so that the port's close is not the last one. Linux: the claim's own
    // open of the line already is.
    void share(PortHandle portHandle);
    // Gives what is held to the caller, who closes it (drop): the line's last
    // close, the one a driver may block in.
    Attempt take()
    {
        const Attempt held{Outcome::Held, handle_, held_};
        held_ = false;
        return held;
    }
    void release()
    {
        Attempt held = take();
        drop(held);
    }

private:
    PortHandle handle_{};
    bool held_ = false;
};

// Bytes handed to the driver that have not left the port yet.
qint64 queuedOutput(PortHandle handle);

enum class DrainResult { Done, TimedOut, HungUp, Stopped };

// Waits until the bytes handed to the driver have left the port. TimedOut
// when none has left for idleMs: a line that never drains must not freeze
// the program, and a slow one that keeps moving is given the time it needs.
// Stopped when a stop is asked for meanwhile.
DrainResult drain(PortHandle handle, int idleMs);

// Whether the far side of the line has gone away (Windows: the port itself,
// an adapter pulled out).
bool hungUp(PortHandle handle);

// Drops whatever still waits to be sent, so closing cannot block on it.
void discardOutput(PortHandle handle);

// What the system tells of a port's device and its adapter; empty texts for
// what it does not know (a built-in port, a pseudo-terminal).
struct AdapterFacts {
    QString maker;
    QString model;
    QString serialNumber;
    QString usbId;      // "0403:6001", USB vendor:product
    QString byId;       // Linux: its /dev/serial/by-id name
    QString systemName; // Windows: the system's own name for the port
};

// The modem lines a port reports.
struct ModemLines {
    bool dsr = false;
    bool cts = false;
    bool dcd = false;
    bool ri = false;
};

// The device's facts, or what a test put in their place.
AdapterFacts adapterFacts(const QString &device);
// The modem lines of an open port, or what a test put in their place; empty
// when the line has none to read (a pseudo-terminal).
std::optional<ModemLines> modemLines(PortHandle handle);

// Tests stand in for the system's answers above; empty puts the system back.
void injectAdapterFacts(std::optional<AdapterFacts> facts);
void injectModemLines(std::optional<ModemLines> lines);

// The system's own answers, without stand-ins.
AdapterFacts systemAdapterFacts(const QString &device);
std::optional<ModemLines> systemModemLines(PortHandle handle);

// The serial ports the system reports, numbered as the operator knows them:
// COMn on Windows; on Linux in Wine's order (ttyS*, ttyUSB*, ttyACM*, the
// rest, each group in numeric order).
QList<PortEntry> systemPorts();

// The device of a port number when the settings file names none, or the
// empty text.
QString systemDevice(int number);

// A program started with standard input, output or error closed would hand
// those numbers to the first files and lines it opens, and then read its
// answers from a serial line or print into one: they are put on the null
// device first. Called at the very start.
void keepStandardDescriptors();

// Whether the settings file's "portlar" section maps numbers to devices here.
bool portEntriesApply();

// The calls a driver may block in without end: the first open of a device,
// and its last close.
enum class Call { Open, Close };
// Tests make such a call wait: `wait` runs first, on the call's thread; an
// empty one puts the system's own call back.
void injectWait(Call call, std::function<void()> wait);
// Runs what a test put in, before the call.
void waitInjected(Call call);

#ifdef Q_OS_WIN
// Tests stand in for the system's answer to an open: the Windows error code
// every later open check gets instead (0 for the system's own answer). Wine
// does not make COM ports exclusive, so "in use" cannot be shown otherwise.
void injectOpenError(unsigned long code);
#endif

} // namespace display::platform
