#include "portscan.h"

namespace display {

bool probePort(MSComm &comm, int number, const QString &speed)
{
    try {
        comm.setCommPort(number);
        comm.setSettings(speed + QStringLiteral(",N,8,1"));
        comm.setPortOpen(true);
        comm.setPortOpen(false);
        return true;
    } catch (const SerialError &) {
        return false;
    }
}

QList<int> scanPorts(MSComm &comm, const QString &speed)
{
    QList<int> found;
    for (int n = kScanFirst; n <= kScanLast; ++n) {
        if (probePort(comm, n, speed))
            found.append(n);
    }
    return found;
}

} // namespace display
