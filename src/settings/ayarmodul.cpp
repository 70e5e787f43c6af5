#include "ayarmodul.h"

#include "codepage.h"
#include "profile.h"
#include "settingsfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <array>

#ifdef Q_OS_UNIX
#include <pwd.h>
#include <unistd.h>
#endif

namespace ayarmodul {

QString programFolder()
{
    return executableFolder();
}

bool installed()
{
#ifdef MUSTERIEKRANI_INSTALLED
    return true;
#else
    return false;
#endif
}

namespace {

// The user's home: $HOME when it is an absolute path, else the one the user
// database gives; never the root or the current folder in its place.
QString homeFolder()
{
    const QString home = qEnvironmentVariable("HOME");
    if (!home.isEmpty() && QDir::isAbsolutePath(home))
        return home;
#ifdef Q_OS_UNIX
    if (const passwd *pw = ::getpwuid(::geteuid()); pw != nullptr && pw->pw_dir != nullptr) {
        const QString dir = QFile::decodeName(pw->pw_dir);
        if (QDir::isAbsolutePath(dir) && dir != u"/")
            return dir;
    }
#endif
    return {};
}

} // namespace

QString settingsFolder()
{
    if (!installed())
        return programFolder();
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (config.isEmpty() || !QDir::isAbsolutePath(config)) {
        const QString home = homeFolder();
        if (home.isEmpty())
            return {};
        config = home + QStringLiteral("/.config");
    }
    return QDir::cleanPath(config + QStringLiteral("/musteriekrani"));
}

bool makeSettingsFolder()
{
    const QString folder = settingsFolder();
    if (folder.isEmpty())
        return false;
    if (QFileInfo(folder).isDir())
        return true;
    // Made private to its user from the start, not opened up and closed later.
    return QDir().mkpath(QFileInfo(folder).absolutePath()) &&
           QDir().mkdir(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

QString ayaryolu(const QString &klasor)
{
    // No folder is no place: never the root or the current folder instead.
    if (klasor.isEmpty())
        return {};
    return QDir::toNativeSeparators(klasor + QStringLiteral("/noxilvar.dll"));
}

QString ayaroku(const QString &bolum, const QString &anahtar, const QString &dosya)
{
    std::array<char, kReadBuffer> tampon{};
    const int n = profile::getString(codepage::encode(bolum), codepage::encode(anahtar), {},
                                     tampon.data(), kReadBuffer, dosya);
    return codepage::decode(QByteArrayView(tampon.data(), n));
}

namespace {

// An installed copy's per-user folder comes with the first save, private to
// its user; any other folder must be there already.
bool folderReady(const QString &dosya)
{
    if (!installed() || QFileInfo(dosya).absolutePath() != settingsFolder() ||
        QFileInfo::exists(settingsFolder()))
        return true;
    return makeSettingsFolder();
}

} // namespace

bool ayaryaz(const QString &bolum, const QString &anahtar, const QString &deger,
             const QString &dosya)
{
    return folderReady(dosya) &&
           profile::writeString(codepage::encode(bolum), codepage::encode(anahtar),
                                codepage::encode(deger), dosya);
}

bool storeValues(const QList<Value> &values, const QString &dosya)
{
    std::vector<profile::Change> changes;
    for (const Value &v : values) {
        changes.push_back({codepage::encode(v.section), codepage::encode(v.key),
                           v.value ? std::optional(codepage::encode(*v.value)) : std::nullopt});
    }
    return folderReady(dosya) && profile::writeStrings(changes, dosya);
}

} // namespace ayarmodul
