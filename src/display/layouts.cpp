#include "layouts.h"

#include "settings/codepage.h"

#include <QList>

namespace display {
namespace {

const QString ESC = QStringLiteral("\x1b");
const QString CR = QStringLiteral("\r");
const QString LF = QStringLiteral("\n");

// The displays' command bytes spelled out as literal text, as some layouts
// send them: "Hex$(1B)" is eight characters, not the byte 1B.
QString hexText(const char *code)
{
    return QStringLiteral("Hex$(") + QLatin1StringView(code) + u')';
}

} // namespace

const std::array<TestInfo, kTestCount> kTests = {{
    {"cift", "ÇİFT SATIR MÜŞTERİ EKRANI"},
    {"1", "8 Lİ EKRANI 1"},
    {"2", "8 Lİ EKRANI 2"},
    {"3", "8 Lİ EKRANI 3"},
    {"4", "8 Lİ EKRANI 4"},
    {"5", "8 Lİ EKRANI 5"},
    {"6", "8 Lİ EKRANI 6"},
    {"7", "8 Lİ EKRANI 7"},
    {"8", "8 Lİ EKRANI 8"},
    {"9", "8 Lİ EKRANI 9"},
    {"10", "8 Lİ EKRANI 10"},
}};

QString alandoldur(const QString &text, const Alan &alan)
{
    // The mask never shortens the text: it yields the whole text followed by
    // the fillers, and only the cut to the field's width shortens it.
    QList<uint> chars = text.toUcs4();
    chars.insert(chars.size(), alan.fillers, alan.filler);
    chars.resize(std::min<qsizetype>(chars.size(), alan.width));
    return QString::fromUcs4(reinterpret_cast<const char32_t *>(chars.constData()), chars.size());
}

QString hexOf(const QString &write)
{
    return QString::fromLatin1(codepage::encode(write).toHex(' ').toUpper());
}

int testByName(QStringView name)
{
    for (int i = 0; i < kTestCount; ++i) {
        if (name == QLatin1StringView(kTests[std::size_t(i)].name))
            return i;
    }
    return -1;
}

QStringList layoutWrites(int test, const SampleTexts &t)
{
    const QString qa = hexText("1B") + hexText("51") + hexText("41");
    const QString end = hexText("0D");
    switch (test) {
    case 0:
        return {alandoldur(t.musteriakrani, kCiftSatirAlani),
                alandoldur(t.toplam, kCiftSatirAlani)};
    case 1: return {alandoldur(t.toplam2, kTest1Alani)};
    case 2: return {alandoldur(QStringLiteral("-") + t.toplam2, kTest2Alani)};
    case 3: return {alandoldur(t.toplam2, kTest358Alani)};
    case 4: return {ESC + u'Q' + u'A' + t.toplam2 + CR};
    case 5: return {ESC + u'Q' + u'A' + alandoldur(t.toplam2, kTest358Alani) + CR};
    case 6:
        return {qa + hexText("31") + hexText("37") + hexText("2E") + hexText("37") + hexText("37") +
                end + CR + LF};
    case 7: return {qa + t.toplam2 + end + CR + LF};
    case 8: return {qa + alandoldur(t.toplam2, kTest358Alani) + end + CR + LF};
    case 9: return {qa + t.toplam2 + end + u' '};
    case 10: return {qa, t.toplam2, end + u' '};
    default: return {};
    }
}

} // namespace display
