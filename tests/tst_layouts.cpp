/*
 * Checks the bytes that the display layouts produce by comparing them with expected hex. The _data
 * functions fill tables of rows, and Qt Test runs the function of the matching name once per row.
 * Sample texts pass through layoutWrites and then codepage::encode, so a row covers layout,
 * filling and encoding together. Results stay a list with one entry per write, so the split into
 * writes is tested along with the bytes. Field filling and the lookup of tests by name are also
 * checked directly.
 */
#include "display/layouts.h"
#include "settings/codepage.h"

#include <QTest>

using namespace display;

namespace {

// The literal command texts of tests 6 to 10, as hex.
const QByteArray H1B = "48 65 78 24 28 31 42 29";
const QByteArray H51 = "48 65 78 24 28 35 31 29";
const QByteArray H41 = "48 65 78 24 28 34 31 29";
const QByteArray H31 = "48 65 78 24 28 33 31 29";
const QByteArray H37 = "48 65 78 24 28 33 37 29";
const QByteArray H2E = "48 65 78 24 28 32 45 29";
const QByteArray H0D = "48 65 78 24 28 30 44 29";

// Joins hex groups with single blanks, the form toHex(' ') gives. Empty parts are dropped first,
// because they would leave a double blank that can never match.
QByteArray join(std::initializer_list<QByteArray> parts)
{
    QByteArrayList list(parts);
    list.removeAll(QByteArray());
    return list.join(' ');
}

// Gives one hex string per write. An empty write stays in the list as an empty string, so it still
// counts as a write of its own.
QStringList hexWrites(int test, const SampleTexts &texts)
{
    QStringList out;
    for (const QString &w : layoutWrites(test, texts))
        out.append(QString::fromLatin1(codepage::encode(w).toHex(' ').toUpper()));
    return out;
}

// Sets toplam2 alone; the other texts keep their defaults, the same ones that the initial rows
// use.
SampleTexts withToplam2(const QString &t)
{
    SampleTexts s;
    s.toplam2 = t;
    return s;
}

} // namespace

class TestLayouts : public QObject {
    Q_OBJECT
private slots:
    void writes_data();
    void writes();
    void lengthsWithEmptyToplam2_data();
    void lengthsWithEmptyToplam2();
    void alandoldur_data();
    void alandoldur();
    void testNames();
};

void TestLayouts::writes_data()
{
    // The column names must match the QFETCH names in writes(), since Qt Test looks the values up
    // by name.
    QTest::addColumn<int>("test");
    QTest::addColumn<SampleTexts>("texts");
    QTest::addColumn<QStringList>("hex");
    const SampleTexts initial;
    // The three command texts that open tests 6 to 10, 24 bytes in all. Test 10 expects them as a
    // write of their own.
    const QByteArray qa = join({H1B, H51, H41});
    auto row = [](const char *name, int test, const SampleTexts &t,
                  std::initializer_list<QByteArray> writes) {
        QStringList hex;
        for (const QByteArray &w : writes)
            hex.append(QString::fromLatin1(w));
        QTest::newRow(name) << test << t << hex;
    };

    // The worked examples, with the window's initial texts.
    row("cift", 0, initial,
        {"55 4C 4B 45 52 20 4B 45 4B 20 33 2C 36 35 20 54 4C 2E 20 20",
         "54 4F 50 4C 41 4D 20 3A 20 31 32 2C 39 35 20 54 4C 2E 20 20"});
    row("1", 1, initial, {"31 32 33 2E 39 35 20 20 20"});
    // The leading dash counts towards the width of 9: one dash, six characters and two filler
    // dashes. With ten digits the same field therefore keeps just eight of them.
    row("2", 2, initial, {"2D 31 32 33 2E 39 35 2D 2D"});
    row("3", 3, initial, {"31 32 33 2E 39 35 20 20"});
    row("4", 4, initial, {"1B 51 41 31 32 33 2E 39 35 0D"});
    row("5", 5, initial, {"1B 51 41 31 32 33 2E 39 35 20 20 0D"});
    row("6", 6, initial, {join({qa, H31, H37, H2E, H37, H37, H0D, "0D 0A"})});
    row("7", 7, initial, {join({qa, "31 32 33 2E 39 35", H0D, "0D 0A"})});
    row("8", 8, initial, {join({qa, "31 32 33 2E 39 35 20 20", H0D, "0D 0A"})});
    row("9", 9, initial, {join({qa, "31 32 33 2E 39 35", H0D, "20"})});
    row("10", 10, initial, {qa, "31 32 33 2E 39 35", join({H0D, "20"})});

    // An empty toplam2.
    const SampleTexts empty = withToplam2({});
    row("1 empty", 1, empty, {"20 20 20 20 20 20 20 20 20"});
    row("2 empty", 2, empty, {"2D 2D 2D 2D 2D 2D 2D 2D 2D"});
    row("3 empty", 3, empty, {"20 20 20 20 20 20 20 20"});
    row("4 empty", 4, empty, {"1B 51 41 0D"});
    row("5 empty", 5, empty, {"1B 51 41 20 20 20 20 20 20 20 20 0D"});
    // The empty string in the middle is deliberate: test 10 still makes three writes when toplam2
    // is empty.
    row("10 empty", 10, empty, {qa, "", join({H0D, "20"})});

    // Ten digits: the fields cut, the others send everything.
    const SampleTexts ten = withToplam2(QStringLiteral("1234567890"));
    const QByteArray digits = "31 32 33 34 35 36 37 38 39 30";
    row("1 ten", 1, ten, {"31 32 33 34 35 36 37 38 39"});
    row("2 ten", 2, ten, {"2D 31 32 33 34 35 36 37 38"});
    row("3 ten", 3, ten, {"31 32 33 34 35 36 37 38"});
    row("4 ten", 4, ten, {join({"1B 51 41", digits, "0D"})});
    row("5 ten", 5, ten, {"1B 51 41 31 32 33 34 35 36 37 38 0D"});
    row("7 ten", 7, ten, {join({qa, digits, H0D, "0D 0A"})});
    row("8 ten", 8, ten, {join({qa, "31 32 33 34 35 36 37 38", H0D, "0D 0A"})});
    row("9 ten", 9, ten, {join({qa, digits, H0D, "20"})});
    row("10 ten", 10, ten, {qa, digits, join({H0D, "20"})});

    // Exactly the field's width: unchanged, no filler.
    row("1 nine", 1, withToplam2(QStringLiteral("123456789")), {"31 32 33 34 35 36 37 38 39"});
    row("3 eight", 3, withToplam2(QStringLiteral("12345678")), {"31 32 33 34 35 36 37 38"});

    // Test 6 reads no text box.
    SampleTexts other;
    other.musteriakrani = other.toplam = other.toplam2 = QStringLiteral("x");
    row("6 other texts", 6, other, {join({qa, H31, H37, H2E, H37, H37, H0D, "0D 0A"})});

    // Empty lines of the double-line test; Turkish letters in Windows-1254.
    SampleTexts blankLines;
    // An empty line is still sent as 20 blanks. The second text encodes to 7 bytes, so 13 blanks
    // follow it.
    blankLines.musteriakrani.clear();
    blankLines.toplam = QStringLiteral("ÇİFT ŞÜ");
    row("cift empty and Turkish", 0, blankLines,
        {"20 20 20 20 20 20 20 20 20 20 20 20 20 20 20 20 20 20 20 20",
         "C7 DD 46 54 20 DE DC 20 20 20 20 20 20 20 20 20 20 20 20 20"});
}

void TestLayouts::writes()
{
    QFETCH(int, test);
    QFETCH(SampleTexts, texts);
    QFETCH(QStringList, hex);
    QCOMPARE(hexWrites(test, texts), hex);
}

// Expected byte counts per write. A command text is 8 bytes, so test 6 gives 9 × 8 + 2 = 74, and
// test 8 gives 24 + 8 filler + 8 + 2 = 42.
void TestLayouts::lengthsWithEmptyToplam2_data()
{
    QTest::addColumn<int>("test");
    QTest::addColumn<QList<int>>("lengths");
    QTest::newRow("6") << 6 << QList<int>{74};
    QTest::newRow("7") << 7 << QList<int>{34};
    QTest::newRow("8") << 8 << QList<int>{42};
    QTest::newRow("9") << 9 << QList<int>{33};
    QTest::newRow("10") << 10 << QList<int>{24, 0, 9};
}

void TestLayouts::lengthsWithEmptyToplam2()
{
    QFETCH(int, test);
    QFETCH(QList<int>, lengths);
    QList<int> got;
    for (const QString &w : layoutWrites(test, withToplam2({})))
        got.append(int(codepage::encode(w).size()));
    QCOMPARE(got, lengths);
}

void TestLayouts::alandoldur_data()
{
    QTest::addColumn<QString>("text");
    // An index into the fields array in alandoldur(), not a test number: 3 picks kTest358Alani,
    // which is 8 wide.
    QTest::addColumn<int>("field");
    QTest::addColumn<QString>("expected");
    const QString longText(300, u'x');
    QTest::newRow("short, blank filler")
        << QStringLiteral("ab") << 1 << QStringLiteral("ab       ");
    QTest::newRow("dash filler to width 9")
        << QStringLiteral("-1") << 2 << QStringLiteral("-1-------");
    QTest::newRow("width 8 of 9 fillers") << QString() << 3 << QStringLiteral("        ");
    QTest::newRow("long text cut") << longText << 0 << QString(20, u'x');
    QTest::newRow("exact width") << QStringLiteral("12345678") << 3 << QStringLiteral("12345678");
    // A character outside the basic plane is one character, as it is one byte on the line.
    QTest::newRow("astral") << QStringLiteral("a\U0001F600b") << 3
                            << QStringLiteral("a\U0001F600b     ");
}

void TestLayouts::alandoldur()
{
    QFETCH(QString, text);
    QFETCH(int, field);
    QFETCH(QString, expected);
    // The order must stay in step with the field column of the rows.
    const Alan fields[] = {kCiftSatirAlani, kTest1Alani, kTest2Alani, kTest358Alani};
    const QString got = display::alandoldur(text, fields[field]);
    QCOMPARE(got, expected);
    // The width is checked in encoded bytes too. The astral row has three characters but four
    // UTF-16 units, so counting units would add 4 blanks and give 7 bytes, not 8.
    QCOMPARE(codepage::encode(got).size(), fields[field].width);
}

void TestLayouts::testNames()
{
    QCOMPARE(testByName(u"cift"), 0);
    QCOMPARE(testByName(u"1"), 1);
    QCOMPARE(testByName(u"10"), 10);
    // Lookup goes by name, not by index. So "0" is unknown although test 0 exists, and an unknown
    // or empty name gives -1.
    QCOMPARE(testByName(u"11"), -1);
    QCOMPARE(testByName(u"0"), -1);
    QCOMPARE(testByName(u""), -1);
    QCOMPARE(QString::fromUtf8(kTests[4].caption), QStringLiteral("8 Lİ EKRANI 4"));
}

// No application object is created, as these tests use neither widgets nor an event loop.
QTEST_APPLESS_MAIN(TestLayouts)
#include "tst_layouts.moc"
