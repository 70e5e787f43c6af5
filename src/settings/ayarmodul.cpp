#include "ayarmodul.h"

#include "codepage.h"
#include "profile.h"

#include <QCoreApplication>
#include <QDir>

#include <array>

namespace ayarmodul {

QString programKlasoru()
{
    return QCoreApplication::applicationDirPath();
}

QString ayaryolu(const QString &klasor)
{
    return QDir::toNativeSeparators(klasor + QStringLiteral("/noxilvar.dll"));
}

QString ayaroku(const QString &bolum, const QString &anahtar, const QString &dosya)
{
    std::array<char, kOkumaTamponu> tampon{};
    const int n = profile::getString(codepage::encode(bolum), codepage::encode(anahtar), {},
                                     tampon.data(), kOkumaTamponu, dosya);
    return codepage::decode(QByteArrayView(tampon.data(), n));
}

bool ayaryaz(const QString &bolum, const QString &anahtar, const QString &deger,
             const QString &dosya)
{
    return profile::writeString(codepage::encode(bolum), codepage::encode(anahtar),
                                codepage::encode(deger), dosya);
}

} // namespace ayarmodul
