/*
 * Runs test texts over the serial line whose port and speed are stored in the settings folder.
 * runTest turns a test number into writes, runWrites wraps these in a session, and runOnStoredLine
 * reads the settings, picks the port and calls that session. Failures come back as a RunResult:
 * settings problems before the session starts, serial ones through the SerialError it throws.
 */
#include "testrun.h"

#include "settings/ayarmodul.h"
#include "settings/profile.h"

#include <limits>

namespace display {

std::optional<int> parsePortText(const QString &text)
{
    QString digits = text.trimmed();
    if (digits.isEmpty())
        return std::nullopt;
    // Leading zeros change nothing: "000003" is port 3.
    while (digits.size() > 1 && digits.front() == u'0')
        digits.remove(0, 1);
    // 32767 has five digits, so a longer text is out of range; five digits at most also keep toInt
    // from overflowing.
    if (digits.size() > 5)
        return std::nullopt;
    for (QChar c : digits) {
        // toInt alone would also take a sign, so "+3" is refused here.
        if (c < u'0' || c > u'9')
            return std::nullopt;
    }
    const int n = digits.toInt();
    if (n < 1 || n > std::numeric_limits<qint16>::max())
        return std::nullopt;
    return n;
}

bool storeLine(const QString &settingsFolder, const QString &port, const QString &speed)
{
    // Together: a port without its speed is a pair nobody chose. No port
    // chosen (a scan that found none) must not wipe the one stored.
    QList<ayarmodul::Value> values{{ayarmodul::kLineSection, ayarmodul::kSpeedKey, speed}};
    if (!port.isEmpty())
        values.prepend({ayarmodul::kLineSection, ayarmodul::kPortKey, port});
    return ayarmodul::storeValues(values, ayarmodul::ayaryolu(settingsFolder));
}

void sendSession(MSComm &comm, int port, const QString &speed, const QStringList &writes)
{
    comm.setCommPort(port);
    comm.setSettings(speed + QStringLiteral(",N,8,1"));
    comm.setPortOpen(true);
    for (const QString &text : writes)
        comm.setOutput(text);
    comm.setPortOpen(false);
}

RunResult runTest(int test, const SampleTexts &texts, MSComm &comm, const QString &settingsFolder)
{
    return runWrites(layoutWrites(test, texts), comm, settingsFolder);
}

RunResult runWrites(const QStringList &writes, MSComm &comm, const QString &settingsFolder)
{
    return runOnStoredLine(settingsFolder, [&](int port, const QString &speed) {
        sendSession(comm, port, speed, writes);
    });
}

RunResult runOnStoredLine(const QString &settingsFolder, const LineSession &session,
                          std::optional<int> port)
{
    using ayarmodul::ayaroku;
    using ayarmodul::ayaryolu;
    using ayarmodul::kLineSection;

    QString speed = ayaroku(kLineSection, ayarmodul::kSpeedKey, ayaryolu(settingsFolder));
    // The 9600 fallback goes with a port given by the caller; with the stored port, an empty speed
    // reaches the session as it is.
    if (port && speed.isEmpty())
        speed = QStringLiteral("9600");
    const QString portText = ayaroku(kLineSection, ayarmodul::kPortKey, ayaryolu(settingsFolder));
    if (!port)
        port = parsePortText(portText);
    if (!port) {
        // A text such as "COM3" ends here with kNotAPort; an empty one goes on to the file's
        // state, since it alone cannot tell a missing or unreadable file from a port not stored.
        if (!portText.isEmpty())
            return {false,
                    std::nullopt,
                    QStringLiteral("stored port \"%1\" is not a port number").arg(portText),
                    RunResult::kNotAPort,
                    {},
                    std::nullopt};
        if (const auto state = ayarmodul::profile::state(ayaryolu(settingsFolder));
            state != ayarmodul::FileState::Ok)
            return {false,
                    std::nullopt,
                    ayarmodul::describe(state),
                    state == ayarmodul::FileState::Missing ? RunResult::kNoPortStored
                                                           : RunResult::kFileUnreadable,
                    {},
                    std::nullopt};
        return {false,
                std::nullopt,
                QStringLiteral("no port stored in the settings file"),
                RunResult::kNoPortStored,
                {},
                std::nullopt};
    }
    try {
        session(*port, speed);
    } catch (const SerialError &e) {
        // Only SerialError becomes a result; another exception type would pass on to the caller.
        // The port goes into the result, so the caller can name the one tried.
        return {false, e.fault(), e.message(), *port, e.turkish(), e};
    }
    return {true, std::nullopt, {}, *port, {}, std::nullopt};
}

} // namespace display
