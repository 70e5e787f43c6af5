/*
 * Checks a serial line by sending a fixed pattern and comparing what comes back, and turns
 * received bytes into hex or readable text. A step that fails throws after MSComm has closed the
 * port, so checkLine() needs no cleanup of its own.
 */
#include "linecheck.h"

#include "settings/codepage.h"

namespace display {

void openLine(MSComm &comm, int port, const QString &speed)
{
    comm.setCommPort(port);
    comm.setSettings(speed + QStringLiteral(",N,8,1"));
    comm.setPortOpen(true);
}

LineReport checkLine(MSComm &comm, int port, const QString &speed)
{
    openLine(comm, port, speed);
    LineReport report;
    // Known only after opening: setCommPort() clears the device name and the open resolves it.
    report.device = comm.device();
    report.adapter = platform::adapterFacts(platform::realDevice(report.device));
    report.modem = comm.modemLines();
    comm.setOutputBytes(kLoopbackPattern);
    report.back = comm.input(kLoopbackPattern.size(), kLoopbackWaitMs);
    comm.setPortOpen(false);
    // An echo cut short, such as 55 AA, counts as Other.
    report.loopback = report.back.isEmpty()             ? Loopback::Nothing
                      : report.back == kLoopbackPattern ? Loopback::Echoed
                                                        : Loopback::Other;
    return report;
}

QString hexBytes(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toHex(' ').toUpper());
}

QString escapedText(const QByteArray &bytes)
{
    QString out;
    // 41 0D 5C becomes A\x0D\\; doubling the backslash keeps a real one apart from an escape.
    for (const char b : bytes) {
        // Where char is signed, bytes from 80 up would be negative and fail the range test.
        const auto u = static_cast<unsigned char>(b);
        const QString letter =
            u >= 0x20 && u != 0x7F ? codepage::decode(QByteArrayView(&b, 1)) : QString();
        // A byte Windows-1254 leaves undefined decodes to no printable letter.
        if (b == '\\')
            out += QStringLiteral("\\\\");
        else if (letter.size() == 1 && letter[0].isPrint() &&
                 letter[0] != QChar::ReplacementCharacter)
            out += letter;
        else
            out += QStringLiteral("\\x") + QString::number(u, 16).rightJustified(2, u'0').toUpper();
    }
    return out;
}

} // namespace display
