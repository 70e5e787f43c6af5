#include "settings/codepage.h"

#include <QStringDecoder>
#include <QTest>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <iconv.h>
#endif

Q_DECLARE_METATYPE(codepage::Table)

namespace {

// The system's own reading of one byte of Windows-1254: Windows' code page
// tables there (Qt is built without ICU), ICU's elsewhere. U+FFFD where the
// byte is unassigned, or where this system cannot tell.
QString systemDecode(char byte)
{
#ifdef Q_OS_WIN
    wchar_t out[2] = {};
    const int n = MultiByteToWideChar(1254, MB_ERR_INVALID_CHARS, &byte, 1, out, 2);
    return n == 1 ? QString::fromWCharArray(out, 1) : QStringLiteral("\uFFFD");
#else
    QStringDecoder system("windows-1254");
    return system.isValid() ? system.decode(QByteArrayView(&byte, 1)) : QStringLiteral("\uFFFD");
#endif
}

// One byte of a display's table as the system's converter reads it: glibc's
// charmaps (iconv) here, Windows' code page tables there. Empty when the
// converter calls the byte undefined; an error when it has no such table.
struct SystemByte {
    QString text;
    QString error;
};

SystemByte systemTableByte(codepage::Table table, char byte)
{
#ifdef Q_OS_WIN
    static const UINT pages[] = {437, 850, 857, 858, 1252, 1254};
    UINT page = pages[int(table)];
    // Wine has no code page 858; its published mapping is code page 850 with
    // the euro sign in place of the dotless i, so it is read so there.
    if (page == 858 && !IsValidCodePage(858)) {
        if (static_cast<unsigned char>(byte) == 0xD5)
            return {QString(QChar(0x20AC)), {}};
        page = 850;
    }
    if (!IsValidCodePage(page))
        return {{}, QStringLiteral("code page %1 is not installed").arg(page)};
    wchar_t out[2] = {};
    const int n = MultiByteToWideChar(page, MB_ERR_INVALID_CHARS, &byte, 1, out, 2);
    return {n == 1 ? QString::fromWCharArray(out, 1) : QString(), {}};
#else
    static const char *const names[] = {"CP437", "CP850", "CP857", "CP858", "CP1252", "CP1254"};
    iconv_t cd = iconv_open("UTF-16LE", names[int(table)]);
    if (cd == iconv_t(-1))
        return {{}, QStringLiteral("iconv has no %1").arg(QLatin1StringView(names[int(table)]))};
    char in = byte;
    char16_t out[2] = {};
    char *inp = &in;
    auto *outp = reinterpret_cast<char *>(out);
    std::size_t inLeft = 1;
    std::size_t outLeft = sizeof out;
    const std::size_t done = iconv(cd, &inp, &inLeft, &outp, &outLeft);
    iconv_close(cd);
    if (done == std::size_t(-1))
        return {};
    return {QString(reinterpret_cast<const QChar *>(out), qsizetype(sizeof out - outLeft) / 2), {}};
#endif
}

bool isWindowsTable(codepage::Table table)
{
    return table == codepage::Table::Windows1252 || table == codepage::Table::Windows1254;
}

} // namespace

class TestCodepage : public QObject {
    Q_OBJECT
private slots:
    void turkishLetters();
    void everyByteRoundTrips();
    void agreesWithSystemCodec();
    void missingCharactersBecomeQuestionMarks();
    void tablesAgreeWithSystem_data();
    void tablesAgreeWithSystem();
    void tableLettersGoOutNearest_data();
    void tableLettersGoOutNearest();
    void tablesByName();
};

void TestCodepage::turkishLetters()
{
    QCOMPARE(codepage::encode(u"ÇİFT ŞÜ"), QByteArray::fromHex("C7DD465420DEDC"));
    QCOMPARE(codepage::encode(u"ğışĞ€"), QByteArray::fromHex("F0FDFED080"));
    QCOMPARE(codepage::decode(QByteArray::fromHex("C7DD465420DEDC")), QStringLiteral("ÇİFT ŞÜ"));
}

void TestCodepage::everyByteRoundTrips()
{
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(char(b));
    const QString text = codepage::decode(all);
    QCOMPARE(text.size(), 256);
    QCOMPARE(codepage::encode(text), all);
}

void TestCodepage::agreesWithSystemCodec()
{
    int compared = 0;
    for (int b = 0x20; b < 256; ++b) {
        const QString theirs = systemDecode(char(b));
        if (theirs == QStringLiteral("\uFFFD"))
            continue; // unassigned in the code page
        QCOMPARE(codepage::decode(QByteArray(1, char(b))), theirs);
        ++compared;
    }
    // The code page assigns all but a handful of these bytes.
    QVERIFY2(compared > 200, "the system has no Windows-1254 tables to compare with");
}

void TestCodepage::missingCharactersBecomeQuestionMarks()
{
    QCOMPARE(codepage::encode(u"aΩb"), QByteArray("a?b"));
    // One character outside the basic plane is one byte, not two.
    QCOMPARE(codepage::encode(QStringLiteral("a\U0001F600b")), QByteArray("a?b"));
    // A lone surrogate is no character of the code page either.
    QCOMPARE(codepage::encode(QString(QChar(0xD800))), QByteArray("?"));
}

void TestCodepage::tablesAgreeWithSystem_data()
{
    QTest::addColumn<codepage::Table>("table");
    for (const codepage::TableInfo &info : codepage::tables())
        QTest::newRow(info.name) << info.table;
}

// Every byte 0x80-0xFF of every table; an undefined byte draws U+FFFD, or
// in a Windows table the C1 control of its value, and round-trips there.
void TestCodepage::tablesAgreeWithSystem()
{
    QFETCH(codepage::Table, table);
    for (int b = 0x80; b < 0x100; ++b) {
        const SystemByte theirs = systemTableByte(table, char(b));
        if (!theirs.error.isEmpty())
            QFAIL(qPrintable(theirs.error));
        const QString ours = codepage::decode(QByteArray(1, char(b)), table);
        const QString expected = !theirs.text.isEmpty()  ? theirs.text
                                 : isWindowsTable(table) ? QString(QChar(b))
                                                         : QStringLiteral("\uFFFD");
        if (ours != expected)
            QFAIL(qPrintable(QStringLiteral("byte %1: ours U+%2, expected U+%3")
                                 .arg(b, 2, 16)
                                 .arg(ours.front().unicode(), 4, 16, QLatin1Char('0'))
                                 .arg(expected.front().unicode(), 4, 16, QLatin1Char('0'))));
        if (ours != QStringLiteral("\uFFFD")) {
            QVERIFY(codepage::holds(ours.front().unicode(), table));
            QCOMPARE(codepage::encode(ours, table), QByteArray(1, char(b)));
        }
    }
}

void TestCodepage::tableLettersGoOutNearest_data()
{
    QTest::addColumn<codepage::Table>("table");
    QTest::addColumn<QByteArray>("bytes");
    // "ÇĞİÖŞÜ çğıöşü ₺"
    QTest::newRow("pc437 lacks six")
        << codepage::Table::Pc437 << QByteArray("\x80GI\x99S\x9A \x87gi\x94s\x81 ?");
    QTest::newRow("pc857 has all")
        << codepage::Table::Pc857
        << QByteArray("\x80\xA6\x98\x99\x9E\x9A \x87\xA7\x8D\x94\x9F\x81 ?");
    QTest::newRow("pc850 lacks five")
        << codepage::Table::Pc850 << QByteArray("\x80GI\x99S\x9A \x87g\xD5\x94s\x81 ?");
    QTest::newRow("pc858 has no dotless i")
        << codepage::Table::Pc858 << QByteArray("\x80GI\x99S\x9A \x87gi\x94s\x81 ?");
    QTest::newRow("windows-1252") << codepage::Table::Windows1252
                                  << QByteArray("\xC7GI\xD6S\xDC \xE7gi\xF6s\xFC ?");
    QTest::newRow("windows-1254") << codepage::Table::Windows1254
                                  << QByteArray(
                                         "\xC7\xD0\xDD\xD6\xDE\xDC \xE7\xF0\xFD\xF6\xFE\xFC ?");
}

void TestCodepage::tableLettersGoOutNearest()
{
    QFETCH(codepage::Table, table);
    QFETCH(QByteArray, bytes);
    QCOMPARE(codepage::encode(u"ÇĞİÖŞÜ çğıöşü ₺", table), bytes);
}

void TestCodepage::tablesByName()
{
    QCOMPARE(codepage::tableByName(u"PC857"), codepage::Table::Pc857);
    QCOMPARE(codepage::tableByName(u"windows-1254"), codepage::Table::Windows1254);
    QVERIFY(!codepage::tableByName(u"pc999"));
    for (const codepage::TableInfo &info : codepage::tables())
        QCOMPARE(codepage::tableInfo(info.table).name, info.name);
}

QTEST_APPLESS_MAIN(TestCodepage)
#include "tst_codepage.moc"
