#pragma once

#include "mscomm.h"
#include "serialerror.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace display {

inline constexpr int kScanFirst = 1;
inline constexpr int kScanLast = 10;

// The speed a scan uses when none is stored: a scan at no speed finds
// nothing, and most displays come set to this one.
inline constexpr const char *kScanDefaultSpeed = "9600";

struct ProbeResult {
    bool opened = false;
    // A device is there but would not open (held by another program, not
    // allowed, refusing the settings), rather than nothing at that number or
    // a speed refused before any device was looked at.
    bool refused = false;
    std::optional<SerialFault> fault; // why it did not open
    QString cause;                    // the same in words, with the port's name
    QString operatorCause;            // the same in Turkish, without the port
    // A device stands behind the number: an entry of the settings file, or a
    // port the system reports.
    bool mapped = false;
    std::optional<SerialError> error; // the failure itself, when it did not open
};

// Whether the port opens at that speed: port number, line settings, open,
// close; nothing is sent.
ProbeResult probe(MSComm &comm, int number, const QString &speed);
bool probePort(MSComm &comm, int number, const QString &speed);

// What a scan tells as it goes, and how it is stopped; each part may be left out.
struct ScanWatch {
    // Asked before each port; true ends the scan there.
    std::function<bool()> stopRequested;
    // Before each port is probed.
    std::function<void(int port)> trying;
    // After each port, whether it opened or not.
    std::function<void(int port, const ProbeResult &result)> probed;
};

// The ports among 1 to 10 that open at that speed, ascending.
QList<int> scanPorts(MSComm &comm, const QString &speed, const ScanWatch &watch = {});

} // namespace display
