#include "portscan.h"

#include "testrun.h"

namespace display {

bool probePort(MSComm &comm, int number, const QString &speed)
{
    try {
        sendSession(comm, number, speed, {});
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
