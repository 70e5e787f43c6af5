#include "setup.h"

#include "display/portmap.h"
#include "settings/ayarmodul.h"
#include "settings/codepage.h"
#include "settings/profile.h"
#include "settings/settingsfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <array>
#include <optional>
#include <set>

namespace {

const QString kStoredSpeed = QStringLiteral("9600");

// What the file held under section/key before the display stored its port:
// nothing when the key was not there at all.
std::optional<QString> valueBefore(const StoreResult &stored, const QString &section,
                                   const QString &key)
{
    const QByteArray s = codepage::encode(section);
    const QByteArray k = codepage::encode(key);
    std::array<char, ayarmodul::kReadBuffer> buffer{};
    // A marker no value can hold tells a missing key from an empty one.
    const QByteArray missing("\n");
    const int n = ayarmodul::profile::getStringFrom(stored.before.data, s, k, missing,
                                                    buffer.data(), int(buffer.size()));
    const QByteArrayView found(buffer.data(), n);
    if (found == missing)
        return std::nullopt;
    return codepage::decode(found);
}

} // namespace

QString takeBackPort(const QString &settingsFile, const QString &link, const StoreResult &stored)
{
    using ayarmodul::ayaroku;
    if (stored.outcome != StoreResult::Stored)
        return {};
    // Held from the read to the replace: a save of the window in between
    // would otherwise be undone.
    const ayarmodul::SettingsLock lock(settingsFile);
    if (!lock.held())
        return QStringLiteral("could not take back the port: another program keeps %1 locked")
            .arg(settingsFile);
    const ayarmodul::FileRead now = ayarmodul::readSettingsFile(settingsFile);
    if (now.state == ayarmodul::FileState::Ok && now.data == stored.after.data) {
        const bool restored =
            stored.before.state == ayarmodul::FileState::Missing
                ? QFile::remove(settingsFile)
                : ayarmodul::replaceSettingsFile(settingsFile, stored.before.data);
        return restored ? QStringLiteral("settings file %1 is back as it was").arg(settingsFile)
                        : QStringLiteral("could not put %1 back as it was").arg(settingsFile);
    }
    const QString port = QString::number(stored.port);
    const QString key = QStringLiteral("com%1").arg(stored.port);
    using ayarmodul::kLineSection;
    using ayarmodul::kPortKey;
    using ayarmodul::kPortsSection;
    using ayarmodul::kSpeedKey;
    if (ayaroku(kLineSection, kPortKey, settingsFile) != port ||
        ayaroku(kPortsSection, key, settingsFile) != link)
        return QStringLiteral("port %1 was changed since; left as it is").arg(port);
    // Each value the display stored goes back to what the file held before:
    // a key it added is taken away, not left empty. A speed changed since
    // is the operator's and stays.
    QList<ayarmodul::Value> back{
        {kLineSection, kPortKey, valueBefore(stored, kLineSection, kPortKey)},
        {kPortsSection, key, valueBefore(stored, kPortsSection, key)}};
    if (ayaroku(kLineSection, kSpeedKey, settingsFile) == kStoredSpeed)
        back.append({kLineSection, kSpeedKey, valueBefore(stored, kLineSection, kSpeedKey)});
    return ayarmodul::storeValues(back, settingsFile)
               ? QStringLiteral("took back port %1 from %2").arg(port, settingsFile)
               : QStringLiteral("could not take back port %1 from %2").arg(port, settingsFile);
}

QString defaultLink()
{
    const QString name = QStringLiteral("/sanalekran.tty");
    if (!ayarmodul::installed())
        return ayarmodul::programFolder() + name;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QDir::isAbsolutePath(runtime) && QFileInfo(runtime).isDir())
        return runtime + name;
    if (!ayarmodul::makeSettingsFolder())
        return {};
    return ayarmodul::settingsFolder() + name;
}

StoreResult storeAsPortIfNone(const QString &settingsFile, const QString &link)
{
    using ayarmodul::ayaroku;
    using ayarmodul::kLineSection;
    // Held from the look at the stored port to the store.
    const ayarmodul::SettingsLock lock(settingsFile);
    if (!lock.held())
        return {
            StoreResult::Failed,
            QStringLiteral("another program keeps %1 locked; nothing stored").arg(settingsFile)};
    const QString stored = ayaroku(kLineSection, ayarmodul::kPortKey, settingsFile);
    if (!stored.isEmpty())
        return {StoreResult::Kept,
                QStringLiteral("port %1 is stored already; left as it is").arg(stored)};

    // A folder reached through this process's own descriptor means nothing
    // to the programs that read the settings file.
    if (link.startsWith(u"/proc/self/"))
        return {StoreResult::Failed,
                QStringLiteral("the folder of the link has a name that cannot be stored; start "
                               "sanalekran with --link in another folder")};
    const QByteArray encoded = codepage::encode(link);
    if (codepage::decode(encoded) != link)
        return {StoreResult::Failed,
                QStringLiteral("the path %1 has characters the settings file cannot hold "
                               "(Windows-1254); start sanalekran with --link in another folder")
                    .arg(link)};
    if (encoded.size() >= ayarmodul::kReadBuffer)
        return {StoreResult::Failed,
                QStringLiteral("the path %1 is longer than the %2 characters a stored value "
                               "may have; start sanalekran with a shorter --link")
                    .arg(link)
                    .arg(ayarmodul::kReadBuffer - 1)};

    const ayarmodul::FileRead before = ayarmodul::readSettingsFile(settingsFile);
    std::set<int> used;
    for (const display::PortEntry &entry : display::portMap(settingsFile))
        used.insert(entry.number);
    for (int n = 1; n <= ayarmodul::kHighestPort; ++n) {
        if (used.contains(n))
            continue;
        // One store: a file with the entry but no port, or the port but no
        // speed, would be a set-up nobody chose.
        const bool ok = ayarmodul::storeValues(
            {{ayarmodul::kPortsSection, QStringLiteral("com%1").arg(n), link},
             {kLineSection, ayarmodul::kPortKey, QString::number(n)},
             {kLineSection, ayarmodul::kSpeedKey, kStoredSpeed}},
            settingsFile);
        if (!ok)
            return {StoreResult::Failed,
                    QStringLiteral("could not store the port in %1").arg(settingsFile)};
        return {StoreResult::Stored,
                QStringLiteral("stored port %1 (the virtual display) at 9600 in %2")
                    .arg(n)
                    .arg(settingsFile),
                n, before, ayarmodul::readSettingsFile(settingsFile)};
    }
    return {StoreResult::Failed, QStringLiteral("no free port number; nothing stored")};
}
