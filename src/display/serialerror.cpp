/*
 * Holds the one table that ties each cause to its fault, its code for scripts and its two
 * wordings. The public functions look up a row by cause, and the wordings then have their
 * placeholders filled with the caller's facts. SerialError draws on these functions for its texts
 * and its fault, so a change to a row shows in both languages' messages and in what callers branch
 * on.
 */
#include "serialerror.h"

#include <QtGlobal>

#include <iterator>

namespace display {
namespace {

// One row per cause. Causes that differ only in build, such as NoDevice, need a row in both
// branches of the platform switch below.
struct CauseRow {
    Cause cause;
    // The coarser class callers branch on; several causes may share one, as Busy, BusyProcess and
    // BusyLockFile do.
    SerialFault fault;
    const char *code; // never changes: scripts test for it
    const char *english;
    // Draws on the same facts as the English wording, under the same numbers, but may use fewer:
    // for StaleLock it shows only %2, the lock file.
    const char *turkish;
};

using F = SerialFault;

// clang-format off
constexpr CauseRow kCauses[] = {
    {Cause::BadPort, F::BadPort, "bad_port", "invalid port number", "GEÇERSİZ PORT NUMARASI"},
    {Cause::AlreadyOpen, F::BadPort, "already_open", "port is already open", "PORT ZATEN AÇIK"},
    {Cause::BadSettingsText, F::BadSettings, "bad_settings_text", "invalid line settings \"%1\"", "HIZ VEYA HAT AYARI KABUL EDİLMEDİ"},
    {Cause::BadSpeed, F::BadSettings, "bad_speed", "speed \"%1\" is not one a serial line can be set to (%2 to %3)", "HIZ VEYA HAT AYARI KABUL EDİLMEDİ"},
    {Cause::SettingsRefused, F::BadSettings, "settings_refused", "the line refuses speed %1 or the other settings: %2", "HIZ VEYA HAT AYARI KABUL EDİLMEDİ"},
    {Cause::NoPort, F::NoDevice, "no_port", "no such port", "YOK"},
#ifdef Q_OS_WIN
    {Cause::NoDevice, F::NoDevice, "no_device", "no such port", "YOK"},
    {Cause::NoPermission, F::PermissionDenied, "no_permission", "Windows refuses access to the port", "İZİN YOK"},
    {Cause::HungUp, F::HangUp, "hung_up", "the port went away (adapter pulled out?)", "BAĞLANTI KOPTU"},
#else
    {Cause::NoDevice, F::NoDevice, "no_device", "no such device", "YOK"},
    {Cause::NoPermission, F::PermissionDenied, "no_permission", "permission denied; add your user to the dialout group", "İZİN YOK (dialout grubu)"},
    {Cause::HungUp, F::HangUp, "hung_up", "the line hung up", "BAĞLANTI KOPTU"},
#endif
    {Cause::NotSerialLine, F::NotSerialLine, "not_serial_line", "not a serial line", "SERİ PORT DEĞİL"},
    {Cause::Session, F::NotSerialLine, "session", "a terminal session, not a display line", "TERMİNAL OTURUMU, AÇILMAZ"},
    {Cause::OthersTerminal, F::NotSerialLine, "others_terminal", "another user's terminal; /proc hides their processes, so it cannot be told from a session", "BAŞKA KULLANICININ TERMİNALİ, AÇILMAZ"},
    {Cause::SystemConsole, F::NotSerialLine, "system_console", "the system console", "SİSTEM KONSOLU, AÇILMAZ"},
    {Cause::Busy, F::Busy, "busy", "in use by another program", "BAŞKA BİR PROGRAM KULLANIYOR"},
    {Cause::BusyProcess, F::Busy, "busy_process", "in use by another program (process %1, lock file %2)", "BAŞKA BİR PROGRAM KULLANIYOR (süreç %1)"},
    {Cause::BusyLockFile, F::Busy, "busy_lock_file", "locked by another program (lock file %1)", "BAŞKA BİR PROGRAM KULLANIYOR"},
    {Cause::StaleLock, F::OpenFailed, "stale_lock", "stale lock file %2; process %1 has ended; remove it", "ESKİ KİLİT DOSYASI SİLİNMELİ: %2"},
    {Cause::OpenRefused, F::OpenFailed, "open_refused", "open failed", "AÇILAMADI"},
    {Cause::OpenFailed, F::OpenFailed, "open_failed", "open failed: %1", "AÇILAMADI"},
    {Cause::NotAnswering, F::OpenFailed, "not_answering", "the port did not answer an open for %1 seconds", "PORT YANIT VERMİYOR"},
    {Cause::CloseNotAnswering, F::OpenFailed, "close_not_answering", "the port did not answer a close for %1 seconds; it stays in use until the system lets it go", "PORT YANIT VERMİYOR"},
    {Cause::NotOpen, F::WriteFailed, "not_open", "port is not open", "YAZILAMADI"},
    {Cause::StepFailed, F::WriteFailed, "step_failed", "%1 failed: %2", "YAZILAMADI"},
    {Cause::Stalled, F::Stalled, "stalled", "the line took no byte for %1 second", "HAT %1 SANİYEDİR BAYT ALMIYOR"},
    {Cause::Stopped, F::Stopped, "stopped", "stopped", "DURDURULDU"},
    {Cause::StoppedBySignal, F::Stopped, "stopped_by_signal", "stopped by a signal", "DURDURULDU"},
};
// clang-format on

const CauseRow &row(Cause cause)
{
    for (const CauseRow &r : kCauses) {
        if (r.cause == cause)
            return r;
    }
    // Reached only by a cause without a row, which is undefined behaviour, so a new enum value
    // needs its row in the same change.
    Q_UNREACHABLE();
}

// %1 to %9 replaced in one pass, so a fact that holds "%2" stays as it is;
// a wording may leave facts out.
QString fill(const QString &wording, const QStringList &facts)
{
    QString out;
    for (qsizetype i = 0; i < wording.size(); ++i) {
        const QChar c = wording[i];
        // The length test comes first so that a "%" at the very end is copied as it is instead of
        // reading past the text. %0 is no placeholder and is copied too.
        if (c == u'%' && i + 1 < wording.size() && wording[i + 1] >= u'1' &&
            wording[i + 1] <= u'9') {
            // The digit becomes a list index, %1 being 0. A fact that was not given yields an
            // empty text, since value() tolerates an index out of range. "%1 failed: %2" with
            // "write" and "I/O error" gives "write failed: I/O error".
            out += facts.value(wording[i + 1].unicode() - u'1');
            // Steps over the digit, which would otherwise be copied after the fact.
            ++i;
        } else {
            out += c;
        }
    }
    return out;
}

} // namespace

SerialFault faultOf(Cause cause)
{
    return row(cause).fault;
}

const char *causeCode(Cause cause)
{
    // Points at a string literal, so it stays valid for the whole run and must not be freed.
    return row(cause).code;
}

QString englishCause(Cause cause, const QStringList &facts)
{
    return fill(QString::fromUtf8(row(cause).english), facts);
}

QString turkishCause(Cause cause, const QStringList &facts)
{
    // The table's Turkish letters take several bytes each, so the text must be decoded as UTF-8
    // before it is filled.
    return fill(QString::fromUtf8(row(cause).turkish), facts);
}

} // namespace display
