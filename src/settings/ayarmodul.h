#pragma once

#include <QList>
#include <QString>

#include <optional>

// The settings module: single named values in the settings file beside the
// program. Nothing is cached; every call goes to the file.
namespace ayarmodul {

inline constexpr int kReadBuffer = 255; // a value reads back cut to 254 characters

// Where the display's line is stored: its port number and speed in the
// section "ayar"; on Linux, devices behind port numbers in "portlar".
inline const QString kLineSection = QStringLiteral("ayar");
inline const QString kPortKey = QStringLiteral("teraziport");
inline const QString kSpeedKey = QStringLiteral("terazihiz");
inline const QString kPortsSection = QStringLiteral("portlar");
// The highest port number the settings window offers.
inline constexpr int kHighestPort = 36;

// The folder of the running executable, without a trailing separator; the
// empty text when it cannot be told.
QString programFolder();

// Whether this build is installed into a system prefix (a package): decided
// once, when it is built. A portable copy (a build folder, a copied folder,
// a USB stick, Windows) keeps its settings beside the executable; an
// installed one in the user's configuration folder, and never writes beside
// its executable.
bool installed();

// The folder of the settings file: programFolder() for a portable copy,
// $XDG_CONFIG_HOME/musteriekrani (~/.config/musteriekrani) for an installed
// one, which the first save creates. The home is $HOME when absolute, else
// the user database's; the empty text when neither gives one.
QString settingsFolder();

// Creates an installed copy's settings folder, readable by its user alone;
// whether it is there now.
bool makeSettingsFolder();

// The settings file in the given folder; formed anew for every read or write.
QString ayaryolu(const QString &klasor = settingsFolder());

// The stored value, or the empty text when file, section or key is missing.
QString ayaroku(const QString &bolum, const QString &anahtar, const QString &dosya);

// Whether the value reached the file. A failed write leaves the old file as it was.
bool ayaryaz(const QString &bolum, const QString &anahtar, const QString &deger,
             const QString &dosya);

// One value of a group store; no value takes the key away.
struct Value {
    QString section;
    QString key;
    std::optional<QString> value;
};

// Stores the values together, in one replacement of the file: it never holds
// some of them without the others. Whether all reached the file.
bool storeValues(const QList<Value> &values, const QString &dosya);

} // namespace ayarmodul
