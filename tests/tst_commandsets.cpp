// Every command-set test against its bytes, spelled out here byte by byte
// from the sets' command references rather than from the library's table.
#include "display/commandsets.h"
#include "settings/codepage.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace display;

namespace {

// Takes numbers and character literals together. Zero bytes are kept, which a plain string literal
// handed over as a C string would lose, and values above 7F, such as FF, keep their bits.
QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray out;
    for (int v : values)
        out.append(char(v));
    return out;
}

// A sample text in its 20-character field, as the display receives it.
QByteArray field(const QByteArray &text)
{
    // Pads only and never cuts, so the text must be at most 20 bytes and already encoded: "TOPLAM
    // : 12,95 TL." has 18 and gets two spaces.
    return text + QByteArray(20 - int(text.size()), ' ');
}

// The path without a table: look the test up, build its write, encode it as Windows-1254. An
// unknown name gives a text that matches no expected bytes, so the row fails instead of following
// an empty reference.
QByteArray sent(const QString &name, const SampleTexts &texts)
{
    const auto ref = setTestByName(name);
    if (!ref)
        return "no such test";
    return codepage::encode(setTestWrite(*ref->test, texts));
}

} // namespace

// Two paths are checked: sent() for tests as a till sends them, and testsInATable() for tests in a
// chosen display table. The other slots cover names, the stored table and the tables offered for
// each set.
class TestCommandSets : public QObject {
    Q_OBJECT
private slots:
    void bytesOfEachTest_data();
    void bytesOfEachTest();
    void longAndForeignTexts();
    void namesAndCaptions();
    void testsInATable_data();
    void testsInATable();
    void tableKeptInTheSettingsFile();
    void tablesToTryOnEachSet();
};

void TestCommandSets::bytesOfEachTest_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("expected");
    // These two repeat the default sample texts, because bytesOfEachTest() passes an untouched
    // SampleTexts. A new default text has to be changed here as well.
    const QByteArray U = field("ULKER KEK 3,65 TL.");
    const QByteArray L = field("TOPLAM : 12,95 TL.");
    const QByteArray ESC_AT = bytes({0x1B, 0x40});

    QTest::newRow("epson:temizle") << "epson:temizle" << bytes({0x1B, 0x40, 0x0C});
    QTest::newRow("epson:iki-satir")
        << "epson:iki-satir"
        << ESC_AT + bytes({0x1F, 0x24, 1, 1}) + U + bytes({0x1F, 0x24, 1, 2}) + L;
    // The two numbers after 1F 24 are column then row, both counted from 1, so the corners are 1,1
    // then 20,1 then 1,2 then 20,2.
    QTest::newRow("epson:koseler")
        << "epson:koseler" << bytes({0x0C, 0x1F, 0x24, 1, 1,   '1',  0x1F, 0x24, 20, 1,  '2',
                                     0x1F, 0x24, 1,    2, '3', 0x1F, 0x24, 20,   2,  '4'});
    QTest::newRow("epson:parlaklik-dusuk") << "epson:parlaklik-dusuk" << bytes({0x1F, 'X', 1});
    QTest::newRow("epson:parlaklik-tam") << "epson:parlaklik-tam" << bytes({0x1F, 'X', 4});
    QTest::newRow("epson:imlec-acik") << "epson:imlec-acik" << bytes({0x1F, 'C', 1});
    QTest::newRow("epson:imlec-kapali") << "epson:imlec-kapali" << bytes({0x1F, 'C', 0});
    QTest::newRow("epson:sifirla") << "epson:sifirla" << ESC_AT;

    QTest::newRow("cd5220:temizle") << "cd5220:temizle" << bytes({0x1B, 0x40, 0x0C});
    QTest::newRow("cd5220:iki-satir")
        << "cd5220:iki-satir" << QByteArray("\x1bQA") + U + "\r" + "\x1bQB" + L + "\r";
    QTest::newRow("cd5220:koseler")
        << "cd5220:koseler" << bytes({0x0C, 0x1B, 'l', 1, 1,   '1',  0x1B, 'l', 20, 1,  '2',
                                      0x1B, 'l',  1,   2, '3', 0x1B, 'l',  20,  2,  '4'});
    QTest::newRow("cd5220:parlaklik-dusuk") << "cd5220:parlaklik-dusuk" << bytes({0x1B, '*', 1});
    QTest::newRow("cd5220:parlaklik-tam") << "cd5220:parlaklik-tam" << bytes({0x1B, '*', 4});
    QTest::newRow("cd5220:imlec-acik") << "cd5220:imlec-acik" << bytes({0x1B, '_', 1});
    QTest::newRow("cd5220:imlec-kapali") << "cd5220:imlec-kapali" << bytes({0x1B, '_', 0});
    QTest::newRow("cd5220:sifirla") << "cd5220:sifirla" << ESC_AT;

    QTest::newRow("utc:temizle") << "utc:temizle" << bytes({0x1F});
    // Here a position is one number counted from 0 over both lines: the second line starts at 20.
    QTest::newRow("utc:iki-satir")
        << "utc:iki-satir" << bytes({0x1F, 0x10, 0}) + U + bytes({0x10, 20}) + L;
    // With 20 places a line, the corners are 0 and 19 on the first and 20 and 39 on the second.
    QTest::newRow("utc:koseler") << "utc:koseler"
                                 << bytes({0x1F, 0x10, 0, '1', 0x10, 19, '2', 0x10, 20, '3', 0x10,
                                           39, '4'});
    QTest::newRow("utc:parlaklik-dusuk") << "utc:parlaklik-dusuk" << bytes({0x04, 0x20});
    QTest::newRow("utc:parlaklik-tam") << "utc:parlaklik-tam" << bytes({0x04, 0xFF});
    QTest::newRow("utc:imlec-acik") << "utc:imlec-acik" << bytes({0x13});
    QTest::newRow("utc:imlec-kapali") << "utc:imlec-kapali" << bytes({0x14});

    // The 40 spaces are both lines of 20, filled in one command.
    QTest::newRow("aedex:temizle") << "aedex:temizle"
                                   << "!#9" + QByteArray(40, ' ') + "\r";
    QTest::newRow("aedex:iki-satir") << "aedex:iki-satir"
                                     << "!#1" + U + "\r!#2" + L + "\r";

    QTest::newRow("led8:temizle") << "led8:temizle" << bytes({0x0C});
    // The Turkish letters as a till sends them: Windows-1254.
    const QByteArray letters = field("\xC7\xD0\xDD\xD6\xDE\xDC \xE7\xF0\xFD\xF6\xFE\xFC");
    // This caption has 19 characters, so the field adds one space. The second line names the table
    // the letters above it are in.
    const QByteArray named = field("TABLO: WINDOWS-1254");
    QTest::newRow("epson:harfler")
        << "epson:harfler"
        << ESC_AT + bytes({0x1F, '$', 1, 1}) + letters + bytes({0x1F, '$', 1, 2}) + named;
    QTest::newRow("cd5220:harfler") << "cd5220:harfler"
                                    << "\x1bQA" + letters + "\r\x1bQB" + named + "\r";
    QTest::newRow("utc:harfler") << "utc:harfler"
                                 << bytes({0x1F, 0x10, 0}) + letters + bytes({0x10, 20}) + named;
    QTest::newRow("aedex:harfler") << "aedex:harfler"
                                   << "!#1" + letters + "\r!#2" + named + "\r";
    // Lamps 0 to 4, with the number sent as a digit: lamp 3 is 1B 73 33.
    for (int lamp = 0; lamp <= 4; ++lamp)
        QTest::addRow("led8:lamba-%d", lamp)
            << QStringLiteral("led8:lamba-%1").arg(lamp) << bytes({0x1B, 's', '0' + lamp});
}

void TestCommandSets::bytesOfEachTest()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, expected);
    // Compared as hex pairs, so that a failure shows control bytes in a readable form.
    QCOMPARE(sent(name, SampleTexts{}).toHex(' '), expected.toHex(' '));
}

void TestCommandSets::longAndForeignTexts()
{
    SampleTexts texts;
    texts.musteriakrani = QStringLiteral("ÇAY ŞEKER ÜZÜM İNCİR ĞÖ"); // 23 characters: cut to 20
    texts.toplam = QStringLiteral("₺ 5");                            // no ₺ in Windows-1254
    texts.toplam2 = QStringLiteral("999");                           // not used by any set
    // The literal is split because \x takes in every hex digit that follows: the A after \xC7 and
    // the E after \xDE would otherwise become part of the escape.
    const QByteArray upper = "\xC7"
                             "AY \xDE"
                             "EKER \xDC"
                             "Z\xDCM \xDDNC\xDDR";
    // Guards the expected value itself: 3 + 1 + 5 + 1 + 4 + 1 + 5 is 20, so the cut falls right
    // after İNCİR.
    QCOMPARE(upper.size(), 20);
    // ₺ becomes one ? before the padding counts, so the second line is three characters and 17
    // spaces.
    QCOMPARE(sent(QStringLiteral("cd5220:iki-satir"), texts),
             "\x1bQA" + upper + "\r\x1bQB" + field("? 5") + "\r");
    // A cleared text is sent as 20 spaces; the default text does not come back in its place.
    texts.musteriakrani.clear();
    texts.toplam.clear();
    QCOMPARE(sent(QStringLiteral("aedex:iki-satir"), texts),
             "!#1" + field("") + "\r!#2" + field("") + "\r");
}

void TestCommandSets::namesAndCaptions()
{
    QStringList names;
    // Both loops go by reference because qualifiedName() is given the addresses of the set and the
    // test.
    for (const CommandSet &set : commandSets())
        for (const SetTest &t : set.tests) {
            names.append(qualifiedName({&set, &t}));
            QVERIFY(!QString::fromUtf8(t.caption).isEmpty());
        }
    // removeDuplicates() returns how many it took out. Names must be unique, since setTestByName()
    // finds a test by nothing else.
    QCOMPARE(names.removeDuplicates(), 0);
    // Refused are a set alone, either half left empty, capitals, an unknown test, one of the
    // eleven tests, and the lamp after the last one.
    for (const char *unknown :
         {"epson", "epson:", ":temizle", "EPSON:temizle", "epson:yok", "cift", "led8:lamba-5"})
        QVERIFY2(!setTestByName(QString::fromLatin1(unknown)), unknown);
    QCOMPARE(commandSetByName(u"utc")->caption, "UTC (LOGIC CONTROLS)");
}

void TestCommandSets::testsInATable_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QByteArray>("expected");
    // ÇĞİÖŞÜ çğıöşü: PC857 has them all; PC437 has no Ğ, İ, Ş, ğ, ı, ş.
    const QByteArray pc857 = field("\x80\xA6\x98\x99\x9E\x9A \x87\xA7\x8D\x94\x9F\x81");
    const QByteArray pc437 = field("\x80GI\x99S\x9A \x87gi\x94s\x81");
    QTest::newRow("epson selects PC857 after its reset")
        << "epson:harfler"
        << "pc857"
        << bytes({0x1B, 0x40, 0x1B, 't', 13, 0x1F, '$', 1, 1}) + pc857 + bytes({0x1F, '$', 1, 2}) +
               field("TABLO: PC857");
    // This test sends no text, yet the table is still selected: 1B 74 00 comes before the cursor
    // command.
    QTest::newRow("epson selects PC437 first where there is no reset")
        << "epson:imlec-acik"
        << "pc437" << bytes({0x1B, 't', 0, 0x1F, 'C', 1});
    // No 1B 74 is expected here, so these are the same bytes as without a table.
    QTest::newRow("epson cannot select Windows-1254: as a till sends")
        << "epson:iki-satir"
        << "windows-1254"
        << bytes({0x1B, 0x40, 0x1F, '$', 1, 1}) + field("ULKER KEK 3,65 TL.") +
               bytes({0x1F, '$', 1, 2}) + field("TOPLAM : 12,95 TL.");
    // Nothing in this write tells the display which table is meant; only the letters' bytes and
    // the caption change.
    QTest::newRow("cd5220 in PC437: the nearest letters")
        << "cd5220:harfler"
        << "pc437"
        << "\x1bQA" + pc437 + "\r\x1bQB" + field("TABLO: PC437") + "\r";
    // The PC437 bytes serve for PC858 too, since the two tables give the same bytes for these
    // twelve letters, ı going out as i in both.
    QTest::newRow("utc in PC858") << "utc:harfler"
                                  << "pc858"
                                  << bytes({0x1F, 0x10, 0}) + pc437 + bytes({0x10, 20}) +
                                         field("TABLO: PC858");
}

// A set's test with its texts in the display's table, byte by byte.
void TestCommandSets::testsInATable()
{
    QFETCH(QString, name);
    QFETCH(QString, table);
    QFETCH(QByteArray, expected);
    const auto ref = setTestByName(name);
    QVERIFY(ref);
    const auto t = codepage::tableByName(table);
    QVERIFY(t);
    // setTestWrite() gets the whole reference here, set included, because the set decides whether
    // a select command is sent. The texts are already in the table's bytes when it returns, so
    // encode() is given no table.
    QCOMPARE(codepage::encode(setTestWrite(*ref, SampleTexts{}, *t)).toHex(' '),
             expected.toHex(' '));
}

// Checks reading before anything is stored, then a store and read back, then the file's own bytes.
void TestCommandSets::tableKeptInTheSettingsFile()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("ayarlar.ini"));
    QVERIFY(!storedTable(file));
    QVERIFY(storeTable(codepage::Table::Pc857, file));
    QCOMPARE(storedTable(file), codepage::Table::Pc857);
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // The file is opened without text mode, so the \r\n is compared as it stands on disk, and on
    // every platform.
    QVERIFY2(f.readAll().contains("[komutsetleri]\r\ntablo=pc857"), "not in its own section");
}

// Epson selects its tables by command; on the others the operator reads each
// table's letters in turn; the 8-digit display draws no letters.
void TestCommandSets::tablesToTryOnEachSet()
{
    using T = codepage::Table;
    // The set's name has to be a known one, because the result of the lookup is followed without a
    // check.
    const auto on = [](const char *set) {
        return tablesToTry(*commandSetByName(QString::fromLatin1(set)));
    };
    // Windows-1254 is left out because Epson has no command to select it, as the row in
    // testsInATable_data() shows. The order counts too, since vectors are compared item by item.
    QCOMPARE(on("epson"), (std::vector<T>{T::Pc437, T::Pc850, T::Pc857, T::Pc858, T::Windows1252}));
    const std::vector<T> all{T::Pc437, T::Pc850,       T::Pc857,
                             T::Pc858, T::Windows1252, T::Windows1254};
    for (const char *set : {"cd5220", "utc", "aedex"})
        QCOMPARE(on(set), all);
    QVERIFY(on("led8").empty());
}

QTEST_MAIN(TestCommandSets)
#include "tst_commandsets.moc"
