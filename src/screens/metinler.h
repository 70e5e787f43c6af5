#pragma once

#include <QString>

// The fixed texts of the windows' message boxes. Header only: the command
// line prints the failure text too.
namespace screens {

inline const QString kProgramBasligi = QStringLiteral("TEST PROGRAMI");

// The failure message of every test, whatever its cause.
inline const QString kTestFailedText =
    QStringLiteral(" COM PORT AÇILAMADI  AYARLARINIZI KONTROL EDİNİZ");

inline const QString kAramaBittiText =
    QStringLiteral("ARAMA BİTTİ LİSTEDEN MEVCUT COMPORTLARI SEÇİN");
inline const QString kKayitEdildiText = QStringLiteral("Kayıt edildi. ");
inline const QString kKayitEdilemediText =
    QStringLiteral("KAYIT EDİLEMEDİ  AYAR DOSYASI YAZILAMADI");

} // namespace screens
