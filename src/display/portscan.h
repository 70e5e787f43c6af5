#pragma once

#include "mscomm.h"

#include <QList>
#include <QString>

namespace display {

inline constexpr int kScanFirst = 1;
inline constexpr int kScanLast = 10;

// Whether the port opens at that speed: port number, line settings, open,
// close; nothing is sent.
bool probePort(MSComm &comm, int number, const QString &speed);

// The ports among 1 to 10 that open at that speed, ascending.
QList<int> scanPorts(MSComm &comm, const QString &speed);

} // namespace display
