#include "testrun.h"

#include "settings/ayarmodul.h"

#include <limits>

namespace display {

std::optional<int> parsePortText(const QString &text)
{
    const QString digits = text.trimmed();
    if (digits.isEmpty() || digits.size() > 5)
        return std::nullopt;
    for (QChar c : digits) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
    }
    const int n = digits.toInt();
    if (n < 1 || n > std::numeric_limits<qint16>::max())
        return std::nullopt;
    return n;
}

RunResult runTest(int test, const SampleTexts &texts, MSComm &comm, const QString &settingsFolder)
{
    using ayarmodul::ayaroku;
    using ayarmodul::ayaryolu;
    const QString section = QStringLiteral("ayar");

    const QString portText =
        ayaroku(section, QStringLiteral("teraziport"), ayaryolu(settingsFolder));
    const std::optional<int> port = parsePortText(portText);
    if (!port) {
        const QString cause =
            portText.isEmpty()
                ? QStringLiteral("no port stored in the settings file")
                : QStringLiteral("stored port \"%1\" is not a port number").arg(portText);
        return {false, std::nullopt, cause};
    }
    try {
        comm.setCommPort(*port);
        const QString speed =
            ayaroku(section, QStringLiteral("terazihiz"), ayaryolu(settingsFolder));
        comm.setSettings(speed + QStringLiteral(",N,8,1"));
        comm.setPortOpen(true);
        for (const QString &text : layoutWrites(test, texts))
            comm.setOutput(text);
        comm.setPortOpen(false);
    } catch (const SerialError &e) {
        return {false, e.fault(), e.message()};
    }
    return {true, std::nullopt, {}};
}

} // namespace display
