#include "commandlog.h"

#include "settings/codepage.h"

namespace {

// A run of characters or unknown bytes is named with its first bytes only.
constexpr qsizetype kRunKeep = 40;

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
QString shown(const QByteArray &bytes)
{
    QString text = codepage::decode(bytes);
    for (QChar &c : text) {
        if (!c.isPrint())
            c = u'·';
    }
    return text;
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

QString stepInWords(const DisplayStep &step)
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
        if (part == "T")
            parts << u'"' + shown(step.text) +
                         (step.cut ? QStringLiteral("…\"") : QStringLiteral("\""))
                  << token('\r');
        else if (part == "n" && value < 2)
            parts << hex(values[value++]);
        else
            parts << token(static_cast<unsigned char>(part.toUInt(nullptr, 16)));
    }
    QString words = QString::fromUtf8(step.command->words);
    switch (step.op) {
    case Op::MoveXY: words += QStringLiteral(" %1,%2").arg(step.a).arg(step.b); break;
    case Op::MovePos:
        words += QStringLiteral(" %1,%2")
                     .arg(step.a % kDisplayColumns + 1)
                     .arg(step.a / kDisplayColumns + 1);
        break;
    case Op::DimOf4: words += QStringLiteral(" %1/4").arg(step.a); break;
    case Op::DimOf255: words += QStringLiteral(" %1/255").arg(step.a); break;
    case Op::Cursor:
        words += step.a != 0 ? QStringLiteral(" açık") : QStringLiteral(" kapalı");
        break;
    default: break;
    }
    if (!takesEffect(step))
        words += QStringLiteral(" (geçersiz, yok sayıldı)");
    return parts.join(u' ') + u' ' + words;
}

CommandLog::CommandLog(Emulation emulation) : emulation_(emulation), reader_(emulation) {}

QStringList CommandLog::take(QByteArrayView bytes)
{
    using Op = DisplayStep::Op;
    QStringList names;
    if (emulation_ == Emulation::Mixed)
        return names;
    Op runOp = Op::Put;
    QByteArray run;
    bool cut = false;
    const auto endRun = [&] {
        if (run.isEmpty())
            return;
        const QString more = cut ? QStringLiteral("…") : QString();
        if (runOp == Op::Put) {
            names << u'"' + shown(run) + more + QStringLiteral("\" yazı");
        } else {
            QStringList tokens;
            for (const char c : run)
                tokens << token(static_cast<unsigned char>(c));
            names << tokens.join(u' ') + more + QStringLiteral(" tanınmadı");
        }
        run.clear();
        cut = false;
    };
    for (const char c : bytes) {
        steps_.clear();
        reader_.take(c, steps_);
        for (const DisplayStep &step : steps_) {
            if (step.op == Op::Put || step.op == Op::Drop) {
                if (step.op != runOp)
                    endRun();
                runOp = step.op;
                if (run.size() < kRunKeep)
                    run.append(char(step.a));
                else
                    cut = true;
                continue;
            }
            endRun();
            names << stepInWords(step);
        }
    }
    endRun();
    return names;
}

QString logLine(const QTime &time, const QByteArray &bytes)
{
    QString text;
    for (char c : bytes) {
        const auto u = static_cast<unsigned char>(c);
        if (u >= 0x20 && u != 0x7F) {
            text += codepage::decode(QByteArrayView(&c, 1));
        } else if (const QString name = controlName(u); !name.isEmpty()) {
            text += u'<' + name + u'>';
        } else {
            text += u'·';
        }
    }
    return time.toString(QStringLiteral("HH:mm:ss.zzz")) + QStringLiteral("  ") +
           QString::fromLatin1(bytes.toHex(' ').toUpper()) + QStringLiteral("  ") + text;
}
