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

// The command-set window's find step.
inline const QString kDenemeText = QStringLiteral("%1, %2 BAUD GÖNDERİLDİ. EKRANDA GÖRÜNDÜ MÜ?");
inline const QString kBulunamadiText = QStringLiteral("EKRAN BULUNAMADI: HER PORT VE HIZ DENENDİ.");
inline const QString kKaydedildiText = QStringLiteral("%1, %2 BAUD KAYDEDİLDİ.");
inline const QString kDurdurulduText = QStringLiteral("ARAMA DURDURULDU.");
inline const QString kAtlananText = QStringLiteral("ATLANAN: %1");
inline const QString kKullanimdaText = QStringLiteral("KULLANIMDA");
inline const QString kIzinYokText = QStringLiteral("İZİN YOK");
inline const QString kHataText = QStringLiteral("HATA");
inline const QString kPortYokText = QStringLiteral("%1 PORT YOK");

} // namespace screens
