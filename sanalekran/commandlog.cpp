#include "commandlog.h"

#include "display/commandsets.h"
#include "settings/codepage.h"

#include <algorithm>
#include <utility>

namespace {

// A run of characters or unknown bytes is named with its first bytes only.
constexpr qsizetype kRunKeep = 40;
// A log line holds this many bytes, more only for a longer command or word,
// and never more than the longest.
constexpr qsizetype kLineBytes = 32;
constexpr qsizetype kLongestLine = 4 * kLineBytes;

// A byte that shows as part of a word: not a blank, not a control byte.
bool isWordByte(char c)
{
    const auto u = static_cast<unsigned char>(c);
    return u > 0x20 && u != 0x7F;
}

QString hex(int byte)
{
    return QStringLiteral("%1").arg(byte, 2, 16, QLatin1Char('0')).toUpper();
}

// A byte of a command as its data sheet writes it: a control byte by name,
// a letter or sign as itself, anything else in hex.
QString token(unsigned char c)
{
    if (const QString name = controlName(c); !name.isEmpty())
        return name;
    if (c > 0x20 && c < 0x7F)
        return QString(QChar(c));
    return hex(c);
}

// Text as the display would show it, each byte a character.
QString shown(const QByteArray &bytes, codepage::Table table)
{
    QString text = codepage::decode(bytes, table);
    for (QChar &c : text) {
        if (!c.isPrint())
            c = u'·';
    }
    return text;
}

// Which devices Epson's ESC = n leaves selected.
QString devicesInWords(int n)
{
    switch (n & 3) {
    case 1: return QStringLiteral(" yazıcı");
    case 2: return QStringLiteral(" ekran");
    case 3: return QStringLiteral(" ekran ve yazıcı");
    default: return QStringLiteral(" hiçbiri");
    }
}

} // namespace

QString controlName(unsigned char c)
{
    switch (c) {
    case 0x04: return QStringLiteral("EOT");
    case 0x08: return QStringLiteral("BS");
    case 0x09: return QStringLiteral("HT");
    case 0x0A: return QStringLiteral("LF");
    case 0x0B: return QStringLiteral("HOM");
    case 0x0C: return QStringLiteral("CLR");
    case 0x0D: return QStringLiteral("CR");
    case 0x10: return QStringLiteral("DLE");
    case 0x11: return QStringLiteral("DC1");
    case 0x12: return QStringLiteral("DC2");
    case 0x13: return QStringLiteral("DC3");
    case 0x14: return QStringLiteral("DC4");
    case 0x1B: return QStringLiteral("ESC");
    case 0x1F: return QStringLiteral("US");
    default: return {};
    }
}

QString stepInWords(const DisplayStep &step, codepage::Table table)
{
    using Op = DisplayStep::Op;
    if (step.command == nullptr)
        return token(static_cast<unsigned char>(step.a));
    // The bytes as the hex above shows them; the values they carry, counted
    // as the operator counts (column and line from 1), go with the words.
    QStringList parts;
    const int values[] = {step.a, step.b};
    int value = 0;
    for (const QByteArray &part : QByteArray(step.command->pattern).split(' ')) {
        if (part == "T") {
            parts << u'"' + shown(step.text, table) +
                         (step.cut ? QStringLiteral("…\"") : QStringLiteral("\""));
            if (!step.unfinished)
                parts << token('\r');
        } else if (part == "n" && value < 2) {
            parts << hex(values[value++]);
        } else {
            parts << token(static_cast<unsigned char>(part.toUInt(nullptr, 16)));
        }
    }
    QString words = QString::fromUtf8(step.command->words);
    switch (step.op) {
    case Op::MoveXY: words += QStringLiteral(" %1,%2").arg(step.a).arg(step.b); break;
    case Op::MovePos:
        words += QStringLiteral(" %1,%2")
                     .arg(step.a % kDisplayColumns + 1)
                     .arg(step.a / kDisplayColumns + 1);
        break;
    // In the words of the sets' tests ("PARLAKLIK %20"); a step off the scale
    // with the scale, to say why it is ignored.
    case Op::DimOf4:
    case Op::DimOf255:
        words += takesEffect(step) ? QStringLiteral(" %") + QString::number(brightnessPercent(step))
                                   : QStringLiteral(" %1/4").arg(step.a);
        break;
    case Op::Cursor:
        words += step.a != 0 ? QStringLiteral(" açık") : QStringLiteral(" kapalı");
        break;
    case Op::Table:
        if (const auto t = display::epsonTable(step.a))
            return parts.join(u' ') + u' ' + words + u' ' +
                   QLatin1StringView(codepage::tableInfo(*t).caption);
        return parts.join(u' ') + u' ' + words +
               QStringLiteral(" %1: bilinmeyen tablo, değişmedi").arg(step.a);
    case Op::Device: words += devicesInWords(step.a); break;
    default: break;
    }
    if (step.unfinished)
        words += QStringLiteral(" (CR gelmeden kesildi, yok sayıldı)");
    else if (!takesEffect(step))
        words += QStringLiteral(" (geçersiz, yok sayıldı)");
    return parts.join(u' ') + u' ' + words;
}

CommandLog::CommandLog(CommandReader reader) : reader_(std::move(reader)) {}

CommandLog::CommandLog(Emulation emulation) : reader_(emulation) {}

void CommandLog::setTable(codepage::Table table)
{
    switchTable_ = table;
    table_ = table;
}

// The state a command leaves for the text after it, as the display keeps it.
void CommandLog::follow(const DisplayStep &step)
{
    using Op = DisplayStep::Op;
    if (step.op == Op::Reset) {
        table_ = switchTable_;
        printerOnly_ = false;
    } else if (step.op == Op::Device) {
        printerOnly_ = (step.a & 2) == 0;
    } else if (step.op == Op::Table && !printerOnly_) {
        table_ = display::epsonTable(step.a).value_or(table_);
    }
}

// A run of characters or unknown bytes is one entry, however many reads it
// comes in.
void CommandLog::endRun()
{
    if (run_.isEmpty())
        return;
    const QString more = runCut_ ? QStringLiteral("…") : QString();
    if (runOp_ == DisplayStep::Put) {
        name(u'"' + shown(run_, table_) + more +
                 (printerOnly_ ? QStringLiteral("\" yazıcıya") : QStringLiteral("\" yazı")),
             runEnd_);
    } else {
        QStringList tokens;
        for (const char c : run_)
            tokens << token(static_cast<unsigned char>(c));
        name(tokens.join(u' ') + more + QStringLiteral(" tanınmadı"), runEnd_);
    }
    run_.clear();
    runCut_ = false;
}

// A name waits for the line its last byte goes out in.
void CommandLog::name(const QString &words, qint64 end)
{
    named_.push_back({end, words});
}

void CommandLog::take(QByteArrayView bytes)
{
    using Op = DisplayStep::Op;
    for (const char c : bytes) {
        const qint64 end = lined_ + held_.size() + 1; // just past c
        steps_.clear();
        reader_.take(c, steps_);
        for (const DisplayStep &step : steps_) {
            if (step.op == Op::Put || step.op == Op::Drop) {
                if (step.op != runOp_)
                    endRun();
                runOp_ = step.op;
                runEnd_ = end;
                if (run_.size() < kRunKeep)
                    run_.append(char(step.a));
                else
                    runCut_ = true;
                continue;
            }
            endRun();
            const bool passedBy = printerOnly_ && step.op != Op::Reset && step.op != Op::Device;
            name(stepInWords(step, table_) + (passedBy ? QStringLiteral(" (yazıcıya)") : QString()),
                 end);
            follow(step);
        }
        hold(c, !steps_.empty() && (steps_.back().op == Op::Put || steps_.back().op == Op::Drop));
    }
    if (reader_.idle() && !inWord_)
        markCut();
    packLines(false);
}

void CommandLog::flush()
{
    endRun();
    packLines(true);
    for (const auto &[end, words] : std::exchange(named_, {}))
        entries_.push_back({{}, words});
}

QList<CommandLog::Entry> CommandLog::takeEntries()
{
    return std::exchange(entries_, {});
}

// A line may end before c unless a command is under way or c goes on with a
// word; after c, only once the next byte or the line's quiet tells.
void CommandLog::hold(char c, bool asText)
{
    if (wasIdle_ && !(inWord_ && isWordByte(c)))
        markCut();
    held_.append(c);
    wasIdle_ = reader_.idle();
    inWord_ = asText && isWordByte(c);
    if (held_.size() >= kLongestLine) // a long read is cut as it goes, not kept whole
        packLines(false);
}

void CommandLog::markCut()
{
    if (!held_.isEmpty() && (cuts_.isEmpty() || cuts_.back() != held_.size()))
        cuts_.push_back(held_.size());
}

// Whole commands and words, up to a line's width: the last cut that fits,
// else the first beyond it; a command or word longer than any display's is
// cut at the longest line. A line goes out once no later byte could change
// it, so the lines do not depend on how the bytes were split over reads; at
// quiet, what is held goes out as it is.
void CommandLog::packLines(bool all)
{
    while (held_.size() > (all ? 0 : kLineBytes)) {
        qsizetype end = held_.size() <= kLineBytes ? held_.size() : 0;
        for (const qsizetype cut : cuts_) {
            if (end == 0 || cut <= kLineBytes)
                end = std::max(end, cut);
        }
        if (end == 0 || end > kLongestLine)
            end = held_.size() >= kLongestLine ? kLongestLine : all ? held_.size() : 0;
        if (end == 0)
            return;
        entries_.push_back({held_.first(end), {}});
        held_.remove(0, end);
        lined_ += end;
        while (!named_.isEmpty() && named_.front().first <= lined_)
            entries_.push_back({{}, named_.takeFirst().second});
        QList<qsizetype> rest;
        for (const qsizetype cut : cuts_) {
            if (cut > end)
                rest << cut - end;
        }
        cuts_ = rest;
    }
}

QString bytesText(const QByteArray &bytes, codepage::Table table)
{
    QString text;
    for (char c : bytes) {
        const auto u = static_cast<unsigned char>(c);
        if (u >= 0x20 && u != 0x7F) {
            text += codepage::decode(QByteArrayView(&c, 1), table);
        } else if (const QString name = controlName(u); !name.isEmpty()) {
            text += u'<' + name + u'>';
        } else {
            text += u'·';
        }
    }
    return QString::fromLatin1(bytes.toHex(' ').toUpper()) + QStringLiteral("  ") + text;
}

QString logLine(const QTime &time, const QByteArray &bytes, codepage::Table table)
{
    return time.toString(QStringLiteral("HH:mm:ss.zzz")) + QStringLiteral("  ") +
           bytesText(bytes, table);
}
