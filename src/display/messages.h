#pragma once

#include "serialerror.h"

#include <QString>

// What the operator reads, in Turkish: the windows' message boxes and status
// lines, and the failure text the command line prints as well.
namespace messages {

inline const QString kProgramBasligi = QStringLiteral("TEST PROGRAMI");

// The failure message of every test, whatever its cause.
inline const QString kTestFailedText =
    QStringLiteral(" COM PORT AÇILAMADI  AYARLARINIZI KONTROL EDİNİZ");

inline const QString kAramaBittiText =
    QStringLiteral("ARAMA BİTTİ LİSTEDEN MEVCUT COMPORTLARI SEÇİN");
// A scan that found no port; the status line says why.
inline const QString kHicbirPortText = QStringLiteral("HİÇBİR PORT BULUNAMADI");
inline const QString kKayitEdildiText = QStringLiteral("Kayıt edildi. ");
// A save with no port chosen: the speed is stored, the port kept.
inline const QString kPortSecilmediText = QStringLiteral("PORT SEÇİLMEDİ; KAYITLI PORT DEĞİŞMEDİ");
inline const QString kKayitEdilemediText =
    QStringLiteral("KAYIT EDİLEMEDİ  AYAR DOSYASI YAZILAMADI");
// The settings window's save, when the file changed since it was shown.
inline const QString kAyarDegistiText =
    QStringLiteral("AYAR DOSYASI DEĞİŞMİŞ  YENİ PORT VE HIZ GÖSTERİLDİ, KAYDEDİLMEDİ");

// The command-set window: the letters a display's table lacks, sent as others.
inline const QString kTablodaYokText = QStringLiteral("%1 TABLOSUNDA YOK: %2");
// Its find-the-table step.
inline const QString kTabloDenemeText =
    QStringLiteral("%1 TABLOSUYLA GÖNDERİLDİ. TÜRKÇE HARFLER DOĞRU GÖRÜNDÜ MÜ?");
inline const QString kTabloKaydedildiText = QStringLiteral("%1 TABLOSU KAYDEDİLDİ.");
inline const QString kTabloBulunamadiText = QStringLiteral("TABLO BULUNAMADI: HER TABLO DENENDİ.");

// The command-set window's line check: the adapter, the modem lines, the loopback.
inline const QString kHatKontrolText = QStringLiteral("HAT KONTROL EDİLİYOR...");
inline const QString kCihazText = QStringLiteral("COM%1: %2");
inline const QString kAdaptorText = QStringLiteral("ADAPTÖR: %1");
inline const QString kAdaptorYokText =
    QStringLiteral("ADAPTÖR: BİLDİRİLMEDİ (YERLEŞİK PORT VEYA SANAL HAT)");
inline const QString kUreticiText = QStringLiteral("ÜRETİCİ %1");
inline const QString kModelText = QStringLiteral("MODEL %1");
inline const QString kSeriNoText = QStringLiteral("SERİ NO %1");
inline const QString kUsbText = QStringLiteral("USB %1");
inline const QString kByIdText = QStringLiteral("BY-ID: %1");
inline const QString kSistemAdiText = QStringLiteral("SİSTEMDEKİ ADI: %1");
inline const QString kModemText = QStringLiteral("DSR %1 / CTS %2 / DCD %3 / RI %4");
inline const QString kAcikText = QStringLiteral("AÇIK");
inline const QString kKapaliText = QStringLiteral("KAPALI");
inline const QString kModemYokText = QStringLiteral("MODEM HATLARI BU HATTA OKUNAMIYOR");
inline const QString kYankiliyorText = QStringLiteral("HAT YANKILIYOR: TX VE RX BAĞLI");
inline const QString kGelmediText =
    QStringLiteral("GERİ BİR ŞEY GELMEDİ: YANKI FİŞİ YOK VEYA CİHAZ YANKILAMIYOR");
inline const QString kBaskaGeldiText = QStringLiteral("GERİ BAŞKA BAYTLAR GELDİ: %1");

// Its free send: the bytes typed, what came back.
inline const QString kGonderildiText = QStringLiteral("GÖNDERİLDİ: %1");
inline const QString kCevapText = QStringLiteral("CEVAP: %1");
inline const QString kCevapMetniText = QStringLiteral("CEVAP METNİ: %1");
inline const QString kCevapKesildiText = QStringLiteral("CEVABIN İLK %1 BAYTI GÖSTERİLDİ");
inline const QString kCevapGeldiText = QStringLiteral("GÖNDERİLDİ; %1 BAYT CEVAP GELDİ");
inline const QString kCevapGelmediText = QStringLiteral("GÖNDERİLDİ; %1 MS İÇİNDE CEVAP GELMEDİ");
inline const QString kBaytYokText =
    QStringLiteral("GÖNDERİLECEK BAYT YOK: ÖRNEK 1B 40 \"MERHABA\" 0D");
inline const QString kOnaltilikDegilText = QStringLiteral("ONALTILIK BAYT DEĞİL: %1");
inline const QString kTirnakKapanmadiText = QStringLiteral("TIRNAK KAPANMADI: %1");
inline const QString kTablodaYok1254Text = QStringLiteral("%1 WINDOWS-1254 TABLOSUNDA YOK");

// The command-set window's find step.
inline const QString kDenemeText = QStringLiteral("%1, %2 BAUD GÖNDERİLDİ. EKRANDA GÖRÜNDÜ MÜ?");
inline const QString kBulunamadiText = QStringLiteral("EKRAN BULUNAMADI: HER PORT VE HIZ DENENDİ.");
inline const QString kDenenemediText =
    QStringLiteral("EKRAN BULUNAMADI: HİÇBİR PORT AÇILAMADI, HİÇBİR DENEME YAPILAMADI.");
inline const QString kKaydedildiText = QStringLiteral("%1, %2 BAUD KAYDEDİLDİ.");
inline const QString kDurdurulduText = QStringLiteral("ARAMA DURDURULDU.");
inline const QString kAtlananText = QStringLiteral("ATLANAN: %1");
inline const QString kKullanimdaText = QStringLiteral("KULLANIMDA");
inline const QString kIzinYokText = QStringLiteral("İZİN YOK");
inline const QString kHataText = QStringLiteral("HATA");
inline const QString kPortYokText = QStringLiteral("%1 PORT YOK");

// While a line operation runs: what it does, and a press refused meanwhile.
inline const QString kGonderiliyorText = QStringLiteral("%1 GÖNDERİLİYOR...");
inline const QString kDeneniyorText = QStringLiteral("COM%1 DENENİYOR...");
inline const QString kHizDeneniyorText = QStringLiteral("COM%1, %2 BAUD DENENİYOR...");
inline const QString kIslemSuruyorText =
    QStringLiteral("BİR PORT İŞLEMİ SÜRÜYOR; BİTMESİNİ BEKLEYİN.");
inline const QString kTaramaDurdurulduText = QStringLiteral("TARAMA DURDURULDU.");
// Ports a scan did not list, with the cause.
inline const QString kAcilamayanText = QStringLiteral("AÇILAMAYAN: %1");

// A failed test run's cause, for the settings window that opens after it.
inline const QString kKayitliPortYokText = QStringLiteral("KAYITLI PORT YOK");
inline const QString kKayitliPortGecersizText = QStringLiteral("KAYITLI PORT GEÇERSİZ");
inline const QString kAyarOkunamadiText = QStringLiteral("AYAR DOSYASI OKUNAMADI");
inline const QString kPortCauseText = QStringLiteral("COM%1: %2");

// How to remedy a want of permission.
inline const QString kDialoutText =
    QStringLiteral("ERİŞİM İZNİ YOK: KULLANICINIZI dialout GRUBUNA EKLEYİN, OTURUMU KAPATIP AÇIN");

// A skipped port's cause in a word or two, for a status line.
inline QString shortCause(display::SerialFault fault)
{
    using F = display::SerialFault;
    return fault == F::Busy               ? kKullanimdaText
           : fault == F::PermissionDenied ? kIzinYokText
                                          : kHataText;
}

} // namespace messages
