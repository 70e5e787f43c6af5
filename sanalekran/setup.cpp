#include "setup.h"

#include "display/portmap.h"
#include "settings/ayarmodul.h"

namespace {
constexpr int kHighestPort = 36; // the highest the settings window offers
}

QString storeAsPortIfNone(const QString &settingsFile, const QString &link)
{
    using ayarmodul::ayaroku;
    using ayarmodul::ayaryaz;
    const QString ayar = QStringLiteral("ayar");
    const QString stored = ayaroku(ayar, QStringLiteral("teraziport"), settingsFile);
    if (!stored.isEmpty())
        return QStringLiteral("port %1 is stored already; left as it is").arg(stored);
    for (int n = 1; n <= kHighestPort; ++n) {
        if (!display::portDevice(n, settingsFile).isEmpty())
            continue;
        const bool ok =
            ayaryaz(QStringLiteral("portlar"), QStringLiteral("com%1").arg(n), link,
                    settingsFile) &&
            ayaryaz(ayar, QStringLiteral("teraziport"), QString::number(n), settingsFile) &&
            ayaryaz(ayar, QStringLiteral("terazihiz"), QStringLiteral("9600"), settingsFile);
        if (!ok)
            return QStringLiteral("could not write %1").arg(settingsFile);
        return QStringLiteral("stored port %1 (the virtual display) at 9600 in %2")
            .arg(n)
            .arg(settingsFile);
    }
    return QStringLiteral("no free port number; nothing stored");
}
