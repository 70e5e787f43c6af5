#pragma once

#include "linecheck.h"
#include "mscomm.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace display {

// How long a free send waits for an answer unless told.
constexpr int kAnswerWaitMs = 300;

// Sends the bytes in one write and returns what came back within waitMs,
// at most kAnswerMax bytes. A refused step throws SerialError.
QByteArray sendRaw(MSComm &comm, int port, const QString &speed, const QByteArray &bytes,
                   int waitMs);

// Why a free send's text is refused, and the piece that is.
struct RawError {
    enum Kind { Empty, NotHex, OpenQuote, NotInCodePage } kind = Empty;
    QString piece;
};

// Hex pairs and quoted texts, mixed: 1B 40 "MERHABA" 0D. Pairs may stand
// together (1B40); a text goes out in Windows-1254, \" and \\ inside it
// stand for a quote and a backslash. Empty, with error set, when the text is
// anything else or holds no byte.
std::optional<QByteArray> parseRawBytes(QStringView text, RawError *error);

} // namespace display
