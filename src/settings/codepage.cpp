#include "codepage.h"

#include <QList>

#include <array>

namespace codepage {
namespace {

// 0x80..0x9F. The seven bytes Windows leaves unassigned (81, 8D, 8E, 8F,
// 90, 9D, 9E) map to the C1 control of the same value, as Windows' own
// conversion does, so every byte round-trips.
// clang-format off
constexpr std::array<char16_t, 32> kHigh80 = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x008E, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x009E, 0x0178,
};
// clang-format on

// 0xA0..0xFF is Latin-1 but for six Turkish letters.
constexpr char16_t turkishAt(unsigned byte)
{
    switch (byte) {
    case 0xD0: return 0x011E; // Ğ
    case 0xDD: return 0x0130; // İ
    case 0xDE: return 0x015E; // Ş
    case 0xF0: return 0x011F; // ğ
    case 0xFD: return 0x0131; // ı
    case 0xFE: return 0x015F; // ş
    default: return char16_t(byte);
    }
}

constexpr char16_t toUnicode(unsigned byte)
{
    if (byte < 0x80)
        return char16_t(byte);
    if (byte < 0xA0)
        return kHigh80[byte - 0x80];
    return turkishAt(byte);
}

constexpr std::array<char16_t, 256> makeTable()
{
    std::array<char16_t, 256> table{};
    for (unsigned b = 0; b < 256; ++b)
        table[b] = toUnicode(b);
    return table;
}

constexpr std::array<char16_t, 256> kTable = makeTable();

char fromUnicode(char32_t cp)
{
    if (cp < 0x80)
        return char(cp);
    for (unsigned b = 0x80; b < 256; ++b) {
        if (kTable[b] == cp)
            return char(b);
    }
    return '?';
}

} // namespace

QByteArray encode(QStringView text)
{
    QByteArray out;
    out.reserve(text.size());
    for (char32_t cp : text.toUcs4())
        out.append(fromUnicode(cp));
    return out;
}

QString decode(QByteArrayView bytes)
{
    QString out(bytes.size(), Qt::Uninitialized);
    QChar *dst = out.data();
    for (char c : bytes)
        *dst++ = QChar(kTable[static_cast<unsigned char>(c)]);
    return out;
}

} // namespace codepage
