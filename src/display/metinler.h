#pragma once

#include "serialerror.h"

#include <QString>

// What the operator reads, in Turkish: the windows' message boxes and status
// lines, and the failure text the command line prints as well.
namespace metinler {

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

// A skipped port's cause in a word or two, for a status line.
inline QString kisaNeden(display::SerialFault fault)
{
    using F = display::SerialFault;
    return fault == F::Busy               ? kKullanimdaText
           : fault == F::PermissionDenied ? kIzinYokText
                                          : kHataText;
}

} // namespace metinler
