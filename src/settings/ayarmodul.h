#pragma once

#include <QString>

// The settings module: single named values in the settings file beside the
// program. Nothing is cached; every call goes to the file.
namespace ayarmodul {

inline constexpr int kOkumaTamponu = 255; // a value reads back cut to 254 characters

// The folder of the running executable, without a trailing separator.
QString programKlasoru();

// The settings file in the given folder; formed anew for every read or write.
QString ayaryolu(const QString &klasor = programKlasoru());

// The stored value, or the empty text when file, section or key is missing.
QString ayaroku(const QString &bolum, const QString &anahtar, const QString &dosya);

// Whether the value reached the file. A failed write leaves the old file as it was.
bool ayaryaz(const QString &bolum, const QString &anahtar, const QString &deger,
             const QString &dosya);

} // namespace ayarmodul
