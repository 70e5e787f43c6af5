/*
 * Finds usable ports by opening and closing each number in turn with an empty send. The probe
 * turns a thrown SerialError into a result, so one failed port does not end the scan.
 */
#include "portscan.h"

#include "testrun.h"

namespace display {

ProbeResult probe(MSComm &comm, int number, const QString &speed)
{
    try {
        sendSession(comm, number, speed, {});
        return {true, false, std::nullopt, {}, {}, true, std::nullopt};
    } catch (const SerialError &e) {
        const bool refused = !comm.device().isEmpty() && e.fault() != SerialFault::NoDevice &&
                             e.fault() != SerialFault::NotSerialLine;
        // The last test looks at the cause, not the fault: NoPort and NoDevice share the fault
        // NoDevice, but only NoPort means that the number names no device.
        return {false, refused, e.fault(), e.message(), e.turkish(), e.cause() != Cause::NoPort, e};
    }
}

bool probePort(MSComm &comm, int number, const QString &speed)
{
    return probe(comm, number, speed).opened;
}

QList<int> scanPorts(MSComm &comm, const QString &speed, const ScanWatch &watch)
{
    QList<int> found;
    for (int n = kScanFirst; n <= kScanLast; ++n) {
        // A stop here keeps the ports found so far.
        if (watch.stopRequested && watch.stopRequested())
            break;
        if (watch.trying)
            watch.trying(n);
        const ProbeResult r = probe(comm, n, speed);
        // Stopped half-way, the port was neither found nor refused.
        if (r.fault == SerialFault::Stopped)
            break;
        if (r.opened)
            found.append(n);
        if (watch.probed)
            watch.probed(n, r);
    }
    return found;
}

} // namespace display
