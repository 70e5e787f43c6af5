/*
 * Turns a settings text such as "9600,N,8,1" into checked values and works out how many bits a
 * character takes with them. Parsing gives nullopt at the first part that does not fit, never a
 * half-filled result.
 */
#include "linesettings.h"

#include <QList>

namespace display {

int LineSettings::bitsPerCharacter() const
{
    const int parityBits = parity == QSerialPort::NoParity ? 0 : 1;
    // One and a half stop bits count as two, so the sum is never too small: 7 data bits, even
    // parity and 1.5 stop bits give 1 + 7 + 1 + 2 = 11.
    const int stop = stopBits == QSerialPort::OneStop ? 1 : 2;
    return 1 + int(dataBits) + parityBits + stop;
}

std::optional<LineSettings> parseLineSettings(QStringView text)
{
    // Empty parts are kept, so a trailing comma makes five parts and is refused.
    const QList<QStringView> parts = text.split(u',');
    if (parts.size() != 4)
        return std::nullopt;

    LineSettings s;
    const QStringView speed = parts[0];
    if (speed.isEmpty() || speed.size() > 10)
        return std::nullopt;
    // toLongLong() alone would also take a sign.
    for (QChar c : speed) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
    }
    bool ok = false;
    const qint64 value = speed.toLongLong(&ok);
    // Checked before narrowing: 9999999999 fits a qint64 but not the qint32.
    if (!ok || value < kLowestSpeed || value > kHighestSpeed)
        return std::nullopt;
    s.speed = qint32(value);

    if (parts[1].size() != 1)
        return std::nullopt;
    switch (parts[1][0].toUpper().unicode()) {
    case u'N': s.parity = QSerialPort::NoParity; break;
    case u'E': s.parity = QSerialPort::EvenParity; break;
    case u'O': s.parity = QSerialPort::OddParity; break;
    case u'M': s.parity = QSerialPort::MarkParity; break;
    case u'S': s.parity = QSerialPort::SpaceParity; break;
    default: return std::nullopt;
    }

    if (parts[2] == u"5")
        s.dataBits = QSerialPort::Data5;
    else if (parts[2] == u"6")
        s.dataBits = QSerialPort::Data6;
    else if (parts[2] == u"7")
        s.dataBits = QSerialPort::Data7;
    else if (parts[2] == u"8")
        s.dataBits = QSerialPort::Data8;
    else
        return std::nullopt;

    if (parts[3] == u"1")
        s.stopBits = QSerialPort::OneStop;
    else if (parts[3] == u"1.5")
        s.stopBits = QSerialPort::OneAndHalfStop;
    else if (parts[3] == u"2")
        s.stopBits = QSerialPort::TwoStop;
    else
        return std::nullopt;
    return s;
}

} // namespace display
