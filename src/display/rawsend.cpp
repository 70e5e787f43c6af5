/*
 * Turns an operator's typed mix of hex and quoted text into bytes, and sends such bytes over a
 * line opened for that one exchange. Parsing needs no port, so a bad text can be refused before
 * any line is touched.
 */
#include "rawsend.h"

#include "settings/codepage.h"

#include <algorithm>

namespace display {
namespace {

bool isHexDigit(QChar c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F') || (c >= u'a' && c <= u'f');
}

// A quoted text from just after its opening quote; `at` ends after the
// closing one. Empty when the quote is never closed.
std::optional<QString> quoted(QStringView text, qsizetype &at)
{
    QString out;
    while (at < text.size()) {
        const QChar c = text[at++];
        if (c == u'"')
            return out;
        // Before any other character a backslash stands for itself: \n inside quotes stays two
        // characters.
        if (c == u'\\' && at < text.size() && (text[at] == u'"' || text[at] == u'\\'))
            out += text[at++];
        else
            out += c;
    }
    return std::nullopt;
}

// A letter of the text that Windows-1254 lacks, if any.
std::optional<QString> outsideCodePage(const QString &text)
{
    // Going by whole code points lets a character stored as a surrogate pair be tested and
    // reported as one piece.
    for (const char32_t c : text.toUcs4()) {
        const QString ch = QString::fromUcs4(&c, 1);
        // A "?" from the encoder is read as its substitute for a missing letter, so a typed "?"
        // has to be exempt.
        if (c != U'?' && codepage::encode(ch) == "?")
            return ch;
    }
    return std::nullopt;
}

std::optional<QByteArray> refuse(RawError *error, RawError::Kind kind, const QString &piece)
{
    if (error != nullptr)
        *error = {kind, piece};
    return std::nullopt;
}

} // namespace

QByteArray sendRaw(MSComm &comm, int port, const QString &speed, const QByteArray &bytes,
                   int waitMs)
{
    openLine(comm, port, speed);
    comm.setOutputBytes(bytes);
    const QByteArray answer = comm.input(kAnswerMax, waitMs);
    // Reached only when no step threw; after a failed step MSComm has already left the port
    // closed.
    comm.setPortOpen(false);
    return answer;
}

std::optional<QByteArray> parseRawBytes(QStringView text, RawError *error)
{
    QByteArray bytes;
    qsizetype at = 0;
    while (at < text.size()) {
        if (text[at].isSpace()) {
            ++at;
            continue;
        }
        const qsizetype start = at;
        if (text[at] == u'"') {
            ++at;
            const std::optional<QString> t = quoted(text, at);
            if (!t)
                return refuse(error, RawError::OpenQuote, text.mid(start).toString());
            if (const auto missing = outsideCodePage(*t))
                return refuse(error, RawError::NotInCodePage, *missing);
            bytes += codepage::encode(*t);
            continue;
        }
        // A quote ends the run too, so 1B"A"0D needs no spaces and gives the bytes 1B 41 0D.
        while (at < text.size() && !text[at].isSpace() && text[at] != u'"')
            ++at;
        const QStringView pairs = text.mid(start, at - start);
        // Checked before decoding because fromHex skips characters that are not hex instead of
        // failing. "1B4" is refused for its odd length, "0x1B" for the x.
        if (pairs.size() % 2 != 0 || !std::all_of(pairs.begin(), pairs.end(), isHexDigit))
            return refuse(error, RawError::NotHex, pairs.toString());
        bytes += QByteArray::fromHex(pairs.toLatin1());
    }
    // Reached by blank input and also by "", a closed quote with nothing in it.
    if (bytes.isEmpty())
        return refuse(error, RawError::Empty, {});
    return bytes;
}

} // namespace display
