#pragma once

#include "mscomm.h"
#include "serialplatform.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace display {

// What the loopback test sends: few bytes, each bit both ways.
inline const QByteArray kLoopbackPattern = QByteArrayLiteral("\x55\xAA\x33\xCC");
// How long the loopback test waits for the pattern to come back.
constexpr int kLoopbackWaitMs = 1000;
// The most of an answer that is kept and shown.
constexpr qsizetype kAnswerMax = 4096;

enum class Loopback {
    Echoed,  // the pattern came back: TX and RX are bridged
    Nothing, // no byte came back
    Other,   // bytes came back, but not the pattern
};

struct LineReport {
    QString device;
    platform::AdapterFacts adapter;
    std::optional<platform::ModemLines> modem; // empty: the line has none
    Loopback loopback = Loopback::Nothing;
    QByteArray back; // what came back, at most the pattern's length
};

// The control's first steps: port number, settings at that speed, open.
void openLine(MSComm &comm, int port, const QString &speed);

// Opens the port as every run does, reads its facts and modem lines, sends
// the loopback pattern and nothing else, and closes it. A refused step
// throws SerialError.
LineReport checkLine(MSComm &comm, int port, const QString &speed);

// Bytes as the operator reads them: "1B 40 4D", and as text with every byte
// that is no printable Windows-1254 letter written \xNN.
QString hexBytes(const QByteArray &bytes);
QString escapedText(const QByteArray &bytes);

} // namespace display
