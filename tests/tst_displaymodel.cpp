/*
 * Feeds byte sequences to the two display models and to the command log, then compares what they
 * show as plain text. The table-driven tests take their rows from a partner function that lists
 * input bytes and the expected state, cursor, names or log lines. Many of them run the same bytes
 * again in smaller pieces, since a serial read may end inside a command and the result must not
 * depend on that. The helpers at the top run one log from start to quiet line and separate its
 * named entries from its raw lines. Each row builds its own model or log, so rows share no state.
 */
#include "commandlog.h"
#include "display/commandsets.h"
#include "displaymodel.h"
#include "settings/codepage.h"

#include <QElapsedTimer>
#include <QLocale>
#include <QRandomGenerator>
#include <QTest>
#include <QTime>

namespace {
// An empty 2×20 line as state() gives it: twenty blanks between two bars. Expected lines written
// out in the rows need the same width of 20, or the comparison fails on the padding.
const QString kBlankLine = QStringLiteral("|                    |");

// The log of the LED model ("led8") or of the 2×20 model under a set.
CommandLog logFor(const QString &name)
{
    // The LED display is chosen through its own reader, the other names through emulationByName. A
    // name passed here has to be known there, as the result is dereferenced without a check.
    if (name == u"led8")
        return CommandLog(CommandReader::led8());
    return CommandLog(*emulationByName(name));
}

// What the log makes of the bytes in two reads (the first `split` bytes,
// then the rest) and the line going quiet.
QList<CommandLog::Entry> logged(const QString &name, QByteArrayView bytes, qsizetype split)
{
    // A word at the end of a read may go on in the next one, so the log has to hold it back.
    // Without the flush before takeEntries, text at the very end of the bytes would be lacking
    // from the result.
    CommandLog log = logFor(name);
    // A split of 0 makes the first read empty and puts everything in the second, which the tests
    // use as the unsplit case. The split must lie between 0 and the size of the bytes.
    log.take(bytes.first(split));
    log.take(bytes.sliced(split));
    log.flush();
    return log.takeEntries();
}

// An entry with a name stands for a command or text put in words; one with an empty name carries a
// line of raw bytes. This keeps the first kind, linesIn the second.
QStringList namesIn(const QList<CommandLog::Entry> &entries)
{
    QStringList names;
    for (const CommandLog::Entry &entry : entries) {
        if (!entry.name.isEmpty())
            names << entry.name;
    }
    return names;
}

// The lines of bytes as the log's text column shows them.
QStringList linesIn(const QList<CommandLog::Entry> &entries)
{
    QStringList lines;
    for (const CommandLog::Entry &entry : entries) {
        // The columns of a log line stand two spaces apart, and the text is the third. Taking
        // fields 2 to -1 rather than field 2 alone keeps double spaces inside the text, as in "TL.
        // <US>$", from cutting it short.
        if (entry.name.isEmpty())
            lines << logLine(QTime(0, 0), entry.bytes).section(QStringLiteral("  "), 2, -1);
    }
    return lines;
}

// Every entry in order, lines as the log shows them, names as they are.
QStringList shownAll(const QList<CommandLog::Entry> &entries)
{
    QStringList shown;
    // The time is fixed at midnight so that lines from two runs can be compared as strings.
    for (const CommandLog::Entry &entry : entries)
        shown << (entry.name.isEmpty() ? logLine(QTime(0, 0), entry.bytes) : entry.name);
    return shown;
}
} // namespace

// Qt Test pairs the slots by name: it calls x_data() first and then x() once for each row.
// Renaming one of a pair without the other leaves QFETCH with no data. A slot without a partner
// runs once.
class TestDisplayModel : public QObject {
    Q_OBJECT
private slots:
    void led8_data();
    void led8();
    void lampsAsTheirButtons_data();
    void lampsAsTheirButtons();
    void vfd_data();
    void vfd();
    void changeIsReported();
    void hostileInput_data();
    void hostileInput();
    void emulations_data();
    void emulations();
    void emulationNames();
    void tables_data();
    void tables();
    void commandNames_data();
    void commandNames();
    void logLinesWhole_data();
    void logLinesWhole();
    void testsLoggedInTheirWords_data();
    void testsLoggedInTheirWords();
};

void TestDisplayModel::led8_data()
{
    // The expected state is eight cells between bars, followed by a space and the lamp's name when
    // a lamp is lit.
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("state");
    // A point shares the cell of the character before it: 123.95 fills five cells, so three blanks
    // come first.
    QTest::newRow("right-aligned with point") << QByteArray("\x1bQA123.95\r") << "|   123.95|";
    QTest::newRow("minus and blank") << QByteArray("\x1bQA-1 2\r") << "|    -1 2|";
    QTest::newRow("other characters blank") << QByteArray("\x1bQAab7\r") << "|       7|";
    // Ten digits go in and the first two drop out on the left, leaving 34567890.
    QTest::newRow("last eight cells kept") << QByteArray("\x1bQA1234567890\r") << "|34567890|";
    QTest::newRow("points take no cell")
        << QByteArray("\x1bQA1.2.3.4.5.6.7.8.\r") << "|1.2.3.4.5.6.7.8.|";
    // With no digit before it, the point joins the blank cell to its left: seven blanks and the 5
    // still make eight cells.
    QTest::newRow("leading point") << QByteArray("\x1bQA.5\r") << "|       .5|";
    QTest::newRow("empty text") << QByteArray("\x1bQA12\r\x1bQA\r") << "|        |";
    // The text is held until CR arrives; until then the display stays as it was.
    QTest::newRow("no CR yet") << QByteArray("\x1bQA12") << "|        |";
    QTest::newRow("ESC abandons the text") << QByteArray("\x1bQA12\x1bQA3\r") << "|       3|";
    QTest::newRow("plain text ignored") << QByteArray("123.95   ") << "|        |";
    QTest::newRow("literal Hex texts ignored")
        << QByteArray("Hex$(1B)Hex$(51)Hex$(41)123\r\n") << "|        |";
    QTest::newRow("lamp price") << QByteArray("\x1bs1") << "|        | FİYAT";
    // The lamp's number may come as a digit, as in the row above, or as the bare byte, here 4.
    QTest::newRow("lamp change as byte") << QByteArray("\x1bs\x04") << "|        | PARA ÜSTÜ";
    QTest::newRow("lamps off") << QByteArray("\x1bs3\x1bs0") << "|        |";
    // The 9 is taken as part of the command but leaves lamp 2 lit.
    QTest::newRow("lamp out of range ignored") << QByteArray("\x1bs2\x1bs9") << "|        | TOPLAM";
    QTest::newRow("text and lamp") << QByteArray("\x1bQA5\r\x1bs2") << "|       5| TOPLAM";
    QTest::newRow("ESC @ clears") << QByteArray("\x1bQA5\r\x1bs2\x1b@") << "|        |";
    QTest::newRow("CLR clears") << QByteArray("\x1bQA5\r\x0c") << "|        |";
}

void TestDisplayModel::led8()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, state);
    Led8Model m;
    m.feed(bytes);
    QCOMPARE(m.state(), QStringList{state});
    // The same bytes one at a time give the same state.
    Led8Model bytewise;
    // The view points at the loop variable and is good only during the call, so the model has to
    // copy whatever it needs from one feed to the next.
    for (char c : bytes)
        bytewise.feed(QByteArrayView(&c, 1));
    QCOMPARE(bytewise.state(), m.state());
}

// Each lamp test of the LED set lights the lamp its button names.
void TestDisplayModel::lampsAsTheirButtons_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("caption");
    int lamps = 0;
    // The rows come from the command set itself, so a lamp test added or changed there is checked
    // here without a new row.
    for (const display::SetTest &test : display::commandSetByName(u"led8")->tests) {
        if (!QByteArray(test.name).startsWith("lamba-"))
            continue;
        QTest::addRow("%s", test.name)
            << codepage::encode(display::setTestWrite(test, {})) << QString::fromUtf8(test.caption);
        ++lamps;
    }
    // Guards against a renamed prefix or a dropped test, which would otherwise shrink the table
    // and still pass.
    QCOMPARE(lamps, 5);
}

void TestDisplayModel::lampsAsTheirButtons()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, caption);
    Led8Model m;
    m.feed("\x1bs1\x1bs0"); // a lamp lit and put out: the feed starts from a known state
    m.feed(bytes);
    // With no lamp lit the state has no name behind the bars, so this case is checked apart. A
    // lamp test that lit nothing by mistake fails here, because its caption is not the one for
    // lamps off.
    if (m.lamp() == Led8Model::None) {
        QCOMPARE(caption, QStringLiteral("LAMBALAR KAPALI"));
        QCOMPARE(m.state(), QStringList{"|        |"});
        return;
    }
    // For ESC s 1 the lamp's name is FİYAT, so the caption has to read FİYAT LAMBASI and the state
    // has to end in FİYAT.
    QCOMPARE(caption, Led8Model::lampName(m.lamp()) + QStringLiteral(" LAMBASI"));
    QCOMPARE(m.state(), QStringList{"|        | " + Led8Model::lampName(m.lamp())});
}

void TestDisplayModel::vfd_data()
{
    // The line and column are the cursor after the last byte, both counted from 0, while the
    // positions inside US $ commands count from 1.
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("state");
    QTest::addColumn<int>("line");
    QTest::addColumn<int>("column");
    QTest::newRow("text at the cursor")
        << QByteArray("AB") << QStringList{"|AB                  |", kBlankLine} << 0 << 2;
    QTest::newRow("upper line wraps to the lower")
        << QByteArray(QByteArray(20, 'x') + "y")
        << QStringList{"|xxxxxxxxxxxxxxxxxxxx|", "|y                   |"} << 1 << 1;
    QTest::newRow("lower line wraps to the upper")
        << QByteArray(QByteArray(40, 'x') + "y")
        << QStringList{"|yxxxxxxxxxxxxxxxxxxx|", "|xxxxxxxxxxxxxxxxxxxx|"} << 0 << 1;
    // CR goes back to column 0 of the same line, so X replaces the a. LF goes down but keeps
    // column 1, so Y stands under the b.
    QTest::newRow("CR and LF") << QByteArray("abc\rX\nY")
                               << QStringList{"|Xbc                 |", "| Y                  |"}
                               << 1 << 2;
    // Two BS move from column 3 to 1 without erasing, Z replaces the b, HT steps over the c and Q
    // lands in column 3.
    QTest::newRow("BS and HT") << QByteArray("abc\x08\x08Z\x09Q")
                               << QStringList{"|aZcQ                |", kBlankLine} << 0 << 4;
    // Moving back from the first cell leads to the last cell of the lower line; writing Z there
    // wraps the cursor round to the start.
    QTest::newRow("BS at home goes to the end")
        << QByteArray("\x08Z") << QStringList{kBlankLine, "|                   Z|"} << 0 << 0;
    QTest::newRow("HOM") << QByteArray("abc\x0bZ")
                         << QStringList{"|Zbc                 |", kBlankLine} << 0 << 1;
    QTest::newRow("CLR") << QByteArray("abc\x0c") << QStringList{kBlankLine, kBlankLine} << 0 << 0;
    QTest::newRow("ESC @") << QByteArray("abc\n\x1b@") << QStringList{kBlankLine, kBlankLine} << 0
                           << 0;
    QTest::newRow("US $ moves the cursor")
        << QByteArray("\x1f$\x05\x02Z") << QStringList{kBlankLine, "|    Z               |"} << 1
        << 5;
    // 0x15 is column 21 of 20. The command's bytes are still used up, so Z follows the a directly.
    QTest::newRow("US $ out of range ignored")
        << QByteArray("a\x1f$\x15\x01Z") << QStringList{"|aZ                  |", kBlankLine} << 0
        << 2;
    // The command replaces the whole line, so nothing of xyz stays, but the cursor keeps column 3
    // where the text had left it.
    QTest::newRow("ESC Q A sets the upper line")
        << QByteArray("xyz\x1bQA123.95\r") << QStringList{"|123.95              |", kBlankLine} << 0
        << 3;
    QTest::newRow("ESC Q B cuts to twenty")
        << QByteArray("\x1bQB" + QByteArray(25, 'k') + "\r")
        << QStringList{kBlankLine, "|kkkkkkkkkkkkkkkkkkkk|"} << 0 << 0;
    QTest::newRow("Windows-1254 letters")
        << QByteArray("\xC7\xDD\xDE") << QStringList{"|ÇİŞ                 |", kBlankLine} << 0
        << 3;
    // The literal is split before the b because a hex escape takes every hex digit after it: \x81b
    // would be read as one number. Other rows are split for the same reason.
    QTest::newRow("controls and unassigned bytes ignored")
        << QByteArray("a\x01\x7f\x81"
                      "b")
        << QStringList{"|ab                  |", kBlankLine} << 0 << 2;
    // Two texts of exactly twenty characters fill both lines with no cursor command between them,
    // and the cursor ends where it began.
    QTest::newRow("double-line test")
        << QByteArray("ULKER KEK 3,65 TL.  TOPLAM : 12,95 TL.  ")
        << QStringList{"|ULKER KEK 3,65 TL.  |", "|TOPLAM : 12,95 TL.  |"} << 0 << 0;
}

void TestDisplayModel::vfd()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, state);
    QFETCH(int, line);
    QFETCH(int, column);
    // A model built without a set uses the mixed one, so these rows describe that set.
    Vfd2x20Model m;
    m.feed(bytes);
    QCOMPARE(m.state(), state);
    QCOMPARE(m.cursorLine(), line);
    QCOMPARE(m.cursorColumn(), column);
    Vfd2x20Model bytewise;
    for (char c : bytes)
        bytewise.feed(QByteArrayView(&c, 1));
    QCOMPARE(bytewise.state(), state);
}

void TestDisplayModel::changeIsReported()
{
    // The result of feed() says whether the picture changed, not whether the bytes were
    // understood: an unfinished text is accepted and still gives false until its CR.
    Led8Model led;
    QVERIFY(!led.feed("123"));
    QVERIFY(!led.feed("\x1bQA5"));
    QVERIFY(led.feed("\r"));
    QVERIFY(!led.feed("\x1bQA5\r")); // the same again shows nothing new
    Vfd2x20Model vfd;
    QVERIFY(!vfd.feed("\x1b@")); // clearing a blank display
    QVERIFY(vfd.feed("a"));
    QVERIFY(!vfd.feed("\r\n")); // the cursor alone is not shown
    // The a is still shown, as CR and LF moved only the cursor, so this clear does change the
    // picture.
    QVERIFY(vfd.feed("\x1b@"));
}

void TestDisplayModel::hostileInput_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<QString>("emulation");
    // The LED model is paired with karma because makeModel does not build it for every set; with
    // Epson it gives none.
    QTest::newRow("led8") << "led8"
                          << "karma";
    QTest::newRow("vfd2x20") << "vfd2x20"
                             << "karma";
    for (const char *e : {"epson", "cd5220", "utc", "aedex"})
        QTest::addRow("vfd2x20 %s", e) << "vfd2x20" << QString::fromLatin1(e);
}

void TestDisplayModel::hostileInput()
{
    QFETCH(QString, model);
    QFETCH(QString, emulation);
    std::unique_ptr<DisplayModel> m = makeModel(model, *emulationByName(emulation));
    // A very long ESC Q A without CR, then its end.
    m->feed("\x1bQA");
    // Four MiB sent four times make a text of 16 MiB before the CR, far more than either display
    // can show.
    const QByteArray digits(4 << 20, '7');
    for (int i = 0; i < 4; ++i)
        m->feed(digits);
    m->feed("\r");
    // The two models cut from opposite ends, the LED keeping the last eight characters and the
    // 2×20 line the first twenty; with equal digits only the length shows.
    const QString expected =
        model == u"led8" ? QStringLiteral("|77777777|") : QStringLiteral("|77777777777777777777|");
    if (emulation == u"karma" || emulation == u"cd5220") // the sets that have ESC Q A
        QCOMPARE(m->state().first(), expected);
    // Random bytes of every value in pieces of every size.
    QRandomGenerator rng(42);
    QByteArray noise(2 << 20, Qt::Uninitialized);
    for (char &c : noise)
        c = char(rng.bounded(256));
    for (qsizetype i = 0; i < noise.size();) {
        // Pieces run from 1 to 4999 bytes, as the upper bound is left out; the last one is cut to
        // what remains.
        const qsizetype n = std::min<qsizetype>(rng.bounded(1, 5000), noise.size() - i);
        m->feed(QByteArrayView(noise).sliced(i, n));
        i += n;
    }
    // A 2×20 line is 22 characters with its bars. The LED line with eight points and PARA ÜSTÜ is
    // 18 + 1 + 9 = 28, so 40 leaves room and still catches a line that grows.
    for (const QString &line : m->state())
        QVERIFY(line.size() <= 40);
}

void TestDisplayModel::emulations_data()
{
    QTest::addColumn<QString>("emulation");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("state");
    const QString blank = kBlankLine;
    // CD goes to columns 5 and 6 of the lower line. CR then returns to its first column, and LF
    // from the lower line leads to the upper one, so E replaces the A.
    QTest::newRow("epson text at the cursor, then moved")
        << "epson"
        << QByteArray("AB\x1f\x24\x05\x02"
                      "CD\r\nE")
        << QStringList{"|EB                  |", "|    CD              |"};
    // The size is given because the bytes contain a zero, at which a plain literal would end. US
    // and ESC vanish when no known command follows, but the characters behind them are drawn: 0x99
    // as ™, then Z, Q and A.
    QTest::newRow("epson settings take their bytes; past an unknown command, characters show")
        << "epson" << QByteArray("\x1fX\x04\x1f\x43\x00\x1f\x99Z\x1bQA", 12)
        << QStringList{QStringLiteral("|\u2122ZQA") + QString(16, u' ') + u'|', blank};
    QTest::newRow("epson position out of range ignored")
        << "epson" << QByteArray("\x1f$\x15\x01X\x1f$\x01\x03Y")
        << QStringList{"|XY                  |", blank};
    QTest::newRow("epson knows no ESC Q A")
        << "epson" << QByteArray("\x1bQAX\r") << QStringList{"|QAX                 |", blank};
    QTest::newRow("cd5220 lines and a cursor move")
        << "cd5220" << QByteArray("\x1bQBlower\r\x1bQAupper that is far too long\r\x1bl\x14\x02Z")
        << QStringList{"|upper that is far to|", "|lower              Z|"};
    // The value bytes here are the printable A and 1; if the commands did not take them, they
    // would show before OK.
    QTest::newRow("cd5220 brightness and cursor take their byte")
        << "cd5220" << QByteArray("\x1b*\x41\x1b_\x31OK")
        << QStringList{"|OK                  |", blank};
    // One number covers both lines: 0x27 is 39, the last cell below, and 0x13 is 19, the last cell
    // above. 0x28 is 40 and out of range, so B simply follows the A.
    QTest::newRow("utc positions from 0 to 39")
        << "utc"
        << QByteArray("\x10\x27Z\x10\x13Y\x10\x00"
                      "A\x10\x28"
                      "B",
                      12)
        << QStringList{"|AB                 Y|", "|                   Z|"};
    QTest::newRow("utc reset clears") << "utc"
                                      << QByteArray("ABC\x1f"
                                                    "D")
                                      << QStringList{"|D                   |", blank};
    QTest::newRow("utc brightness takes its byte") << "utc"
                                                   << QByteArray("\x04\xff"
                                                                 "A\x13\x14")
                                                   << QStringList{"|A                   |", blank};
    QTest::newRow("aedex lines, and both at once")
        << "aedex" << QByteArray("!#2lower\r!#1upper\r")
        << QStringList{"|upper               |", "|lower               |"};
    QTest::newRow("aedex 40 characters over both lines")
        << "aedex" << QByteArray("!#9") + QByteArray(20, 'a') + QByteArray(20, 'b') + "\r"
        << QStringList{"|aaaaaaaaaaaaaaaaaaaa|", "|bbbbbbbbbbbbbbbbbbbb|"};
    // The first ! is followed by A, so both are drawn. The closing !# may still become a command
    // and shows nothing while it waits.
    QTest::newRow("aedex a lone ! is a character")
        << "aedex" << QByteArray("!A!#") << QStringList{"|!A                  |", blank};
    QTest::newRow("aedex Turkish text") << "aedex" << QByteArray("!#1\xc7\xdd\xdeX\r")
                                        << QStringList{"|ÇİŞX                |", blank};
}

void TestDisplayModel::emulations()
{
    QFETCH(QString, emulation);
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, state);
    Vfd2x20Model vfd;
    vfd.setEmulation(*emulationByName(emulation));
    // Byte by byte and all at once read the same.
    for (char c : bytes)
        vfd.feed(QByteArrayView(&c, 1));
    QCOMPARE(vfd.state(), state);
    // Setting the set again has to clear the picture, bring the cursor home and drop a half-read
    // command. In the first epson row the cursor ends at column 1, and without the reset the
    // second pass would draw AB one cell too far right.
    vfd.setEmulation(*emulationByName(emulation));
    // The extra brackets keep the macro from taking the comma inside the list as one between its
    // arguments.
    QCOMPARE(vfd.state(), (QStringList{kBlankLine, kBlankLine}));
    vfd.feed(bytes);
    QCOMPARE(vfd.state(), state);
}

void TestDisplayModel::emulationNames()
{
    // An unknown name gives an empty result and an unfit pair of model and set gives a null
    // pointer, so callers can test for both.
    QVERIFY(!emulationByName(u"escpos"));
    QVERIFY(!makeModel(QStringLiteral("led8"), Emulation::Epson));
    QVERIFY(makeModel(QStringLiteral("vfd2x20"), Emulation::Aedex));
    // The display starts in the mixed set, as before sets existed.
    QCOMPARE(Vfd2x20Model().emulation(), Emulation::Mixed);
}

void TestDisplayModel::tables_data()
{
    QTest::addColumn<QString>("emulation");
    QTest::addColumn<QString>("table"); // the switch; empty: the set's factory table
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("upper");
    const QByteArray win1254 = "\xDE\xDD\xD0\xFE\xFD\xF0"; // ŞİĞşığ in Windows-1254
    const QByteArray pc857 = "\x9E\x98\xA6\x9F\x8D\xA7";   // ŞİĞşığ in PC857
    QTest::newRow("karma draws the till's Windows-1254") << "karma"
                                                         << "" << win1254 << "ŞİĞşığ";
    // The same bytes as in the row above give block and line characters, because without a switch
    // this set starts in PC437 and not in the till's table.
    QTest::newRow("a command set draws PC437, as from the factory") << "epson"
                                                                    << "" << win1254 << "▐▌╨■²≡";
    // The table also applies to text carried inside ESC Q A, not just to characters drawn at the
    // cursor.
    QTest::newRow("cd5220 too") << "cd5220"
                                << "" << QByteArray("\x1bQA\xDE\r") << "▐";
    QTest::newRow("the switch set to PC857") << "epson"
                                             << "pc857" << pc857 << "ŞİĞşığ";
    QTest::newRow("the switch under karma") << "karma"
                                            << "pc437" << win1254 << "▐▌╨■²≡";
    // The 0x0d after ESC t is the table's number, 13, and must not be taken for a CR.
    QTest::newRow("ESC t 13 selects PC857") << "epson"
                                            << ""
                                            << "\x1bt\x0d" + pc857 << "ŞİĞşığ";
    QTest::newRow("ESC t 2 selects PC850") << "epson"
                                           << "" << QByteArray("\x1bt\x02\xD5") << "ı";
    // The same byte as in the PC850 row: 0xD5 is where the two tables differ, ı in one and € in
    // the other.
    QTest::newRow("ESC t 19 selects PC858") << "epson"
                                            << "" << QByteArray("\x1bt\x13\xD5") << "€";
    QTest::newRow("ESC t 16 selects Windows-1252") << "epson"
                                                   << "" << QByteArray("\x1bt\x10\xDE") << "Þ";
    // Written as hex because the command holds a zero byte. The switch says PC857, where 0x9E
    // would be Ş, so ₧ proves that the command overrides it.
    QTest::newRow("ESC t 0 selects PC437") << "epson"
                                           << "pc857" << QByteArray::fromHex("1B74009E") << "₧";
    QTest::newRow("an unknown ESC t changes nothing")
        << "epson"
        << "pc857" << QByteArray("\x1bt\x05\x9E") << "Ş";
    QTest::newRow("ESC @ goes back to the switch's table")
        << "epson"
        << "" << QByteArray("\x1bt\x0d\x1b@\x9E") << "₧";
    // While only the printer is selected, the display skips commands as well as text: CLR does not
    // wipe the A, and ESC t 13 does not take effect, so 0x9E is still drawn from PC437 as ₧.
    QTest::newRow("data for the printer alone is not drawn")
        << "epson"
        << ""
        << QByteArray("A\x1b=\x01"
                      "BC\x0c\x1bt\x0d\x1b=\x02"
                      "D\x9E")
        << "AD₧";
    QTest::newRow("display and printer both") << "epson"
                                              << "" << QByteArray("\x1b=\x03X") << "X";
    // ESC @ is obeyed even while the printer alone is selected; otherwise Y would not be drawn.
    QTest::newRow("ESC @ selects the display again") << "epson"
                                                     << "" << QByteArray("\x1b=\x01\x1b@Y") << "Y";
}

// What the display draws for bytes 0x80-0xFF depends on its table: the
// switch's, or the one a command selected since the last reset.
void TestDisplayModel::tables()
{
    QFETCH(QString, emulation);
    QFETCH(QString, table);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, upper);
    // Left empty, it tells makeModel that no switch is set and the set's own table applies.
    std::optional<codepage::Table> chosen;
    if (!table.isEmpty())
        chosen = codepage::tableByName(table);
    const std::unique_ptr<DisplayModel> m =
        makeModel(QStringLiteral("vfd2x20"), *emulationByName(emulation), chosen);
    QVERIFY(m);
    m->feed(bytes);
    QCOMPARE(m->state().first(), u'|' + upper.leftJustified(20) + u'|');
}

// Each set's commands named in words, as the virtual display's log shows them:
// the bytes as the hex shows them, then what they do.
void TestDisplayModel::commandNames_data()
{
    QTest::addColumn<QString>("emulation");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("names");
    // Positions are named column first, so the bytes 01 02 read 1,2. Adjoining characters make one
    // entry, while CR and LF each get their own.
    QTest::newRow("epson reset, cursor, text")
        << "epson"
        << QByteArray("\x1b@\x1f$\x01\x02"
                      "AB\r\n")
        << QStringList{"ESC @ sıfırla", "US $ 01 02 imleç 1,2", "\"AB\" yazı", "CR satır başı",
                       "LF satır besle"};
    QTest::newRow("epson brightness and cursor")
        << "epson"
        << QByteArray("\x1fX\x01\x1f"
                      "C\x01\x1f"
                      "C\x00\x0c",
                      10)
        << QStringList{"US X 01 parlaklık %20", "US C 01 imleç açık", "US C 00 imleç kapalı",
                       "CLR ekranı sil"};
    // The name keeps the value as sent, 0x19 as column 25, and adds that it was ignored.
    QTest::newRow("epson values off the display are named as ignored")
        << "epson" << QByteArray("\x1fX\x09\x1f$\x19\x03\x1f$\x00\x00", 11)
        << QStringList{"US X 09 parlaklık 9/4 (geçersiz, yok sayıldı)",
                       "US $ 19 03 imleç 25,3 (geçersiz, yok sayıldı)",
                       "US $ 00 00 imleç 0,0 (geçersiz, yok sayıldı)"};
    // Bytes that lead to no command are gathered in a single entry, which ends at the first
    // character the display can draw.
    QTest::newRow("epson: unknown bytes, then a character")
        << "epson"
        << QByteArray("\x1b\x00\x7f"
                      "Z",
                      4)
        << QStringList{"ESC 00 7F tanınmadı", "\"Z\" yazı"};
    QTest::newRow("cd5220 lines in Turkish")
        << "cd5220" << QByteArray("\x1bQA\xc7\xdd\xde\r\x1bQB\r\x1bl\x14\x02")
        << QStringList{"ESC Q A \"ÇİŞ\" CR üst satır", "ESC Q B \"\" CR alt satır",
                       "ESC l 14 02 imleç 20,2"};
    QTest::newRow("cd5220 a text past 40 bytes is named by its start")
        << "cd5220" << QByteArray("\x1bQA") + QByteArray(50, 'x') + "\r"
        << QStringList{"ESC Q A \"" + QString(40, u'x') + "…\" CR üst satır"};
    QTest::newRow("utc position counted from 0, named from 1")
        << "utc" << QByteArray("\x10\x14\x10\x28\x04\x20\x13\x14")
        << QStringList{"DLE 14 imleç 1,2", "DLE 28 imleç 1,3 (geçersiz, yok sayıldı)",
                       "EOT 20 parlaklık %20", "DC3 imleç açık", "DC4 imleç kapalı"};
    // The bytes sit on either side of the limits: 0x21 is just past 0x20 and gives 40, 0x60 still
    // gives 60, and 0x61 goes straight to 100, as there is no step of 80.
    QTest::newRow("utc brightness between steps takes the next step up")
        << "utc" << QByteArray("\x04\x00\x04\x21\x04\x60\x04\x61", 8)
        << QStringList{"EOT 00 parlaklık %20", "EOT 21 parlaklık %40", "EOT 60 parlaklık %60",
                       "EOT 61 parlaklık %100"};
    QTest::newRow("aedex both lines")
        << "aedex" << QByteArray("!#9ab\r") << QStringList{"! # 9 \"ab\" CR iki satır"};
    QTest::newRow("a long text is named by its start")
        << "epson" << QByteArray(50, 'x')
        << QStringList{u'"' + QString(40, u'x') + QStringLiteral("…\" yazı")};
    // The log follows the table and the device as the display does: 0x9E reads Ş after ESC t 13,
    // and text sent to the printer is marked so. After ESC @ the log is back in its starting
    // table, where 0xDE reads Ş; a display from makeModel without a switch draws this byte from
    // PC437.
    QTest::newRow("epson table and device: the log reads text as the display draws it")
        << "epson"
        << QByteArray("\x1bt\x0d\x9e\x1bt\x05\x1b=\x01"
                      "AB\x1f$\x01\x01\x1b=\x02\x1b@\xde")
        << QStringList{"ESC t 0D karakter tablosu PC857",
                       "\"Ş\" yazı",
                       "ESC t 05 karakter tablosu 5: bilinmeyen tablo, değişmedi",
                       "ESC = 01 aygıt seçimi yazıcı",
                       "\"AB\" yazıcıya",
                       "US $ 01 01 imleç 1,1 (yazıcıya)",
                       "ESC = 02 aygıt seçimi ekran",
                       "ESC @ sıfırla",
                       "\"Ş\" yazı"};
    QTest::newRow("mixed lines, cursor, text and controls")
        << "karma"
        << QByteArray("\x1b@\x1bQAULKER\r\x1bQBTOPLAM\r\x1f$\x01\x02"
                      "AB\r\n\x08\x09\x0b\x0c")
        << QStringList{"ESC @ sıfırla",
                       "ESC Q A \"ULKER\" CR üst satır",
                       "ESC Q B \"TOPLAM\" CR alt satır",
                       "US $ 01 02 imleç 1,2",
                       "\"AB\" yazı",
                       "CR satır başı",
                       "LF satır besle",
                       "BS geri",
                       "HT ileri",
                       "HOM imleç başa",
                       "CLR ekranı sil"};
    // The second ESC ends the open text, which is logged as cut off. ESC x and US A lead nowhere
    // and share one entry; the space after them is drawable, so it begins the next text.
    QTest::newRow("mixed: an ESC gives a text up; what no command goes on with is dropped")
        << "karma"
        << QByteArray("\x1bQAab\x1bQBc\r\x1bx\x1f"
                      "A Z")
        << QStringList{"ESC Q A \"ab\" üst satır (CR gelmeden kesildi, yok sayıldı)",
                       "ESC Q B \"c\" CR alt satır", "ESC x US A tanınmadı", "\" Z\" yazı"};
    QTest::newRow("led price, lamps and clear")
        << "led8" << QByteArray("\x1bQA123.95\r\x1bs1\x1bs\x04\x1bs0\x0c\x1b@")
        << QStringList{"ESC Q A \"123.95\" CR fiyat",
                       "ESC s 1 fiyat lambası",
                       "ESC s EOT para üstü lambası",
                       "ESC s 0 lambalar kapalı",
                       "CLR ekranı sil",
                       "ESC @ sıfırla"};
    // The LED has no place for loose characters, so 1 and 2 join the unknown ESC s 9 in one entry
    // instead of being named as text.
    QTest::newRow("led: characters and other lamps are not shown")
        << "led8" << QByteArray("12\x1bs9\x1bQA5\x1bs2")
        << QStringList{"1 2 ESC s 9 tanınmadı",
                       "ESC Q A \"5\" fiyat (CR gelmeden kesildi, yok sayıldı)",
                       "ESC s 2 toplam lambası"};
}

void TestDisplayModel::commandNames()
{
    QFETCH(QString, emulation);
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, names);
    const QList<CommandLog::Entry> whole = logged(emulation, bytes, 0);
    QCOMPARE(namesIn(whole), names);
    // Split anywhere, even inside a command or a word, the log is the same.
    for (qsizetype split = 1; split < bytes.size(); ++split)
        QVERIFY2(shownAll(logged(emulation, bytes, split)) == shownAll(whole),
                 qPrintable(QStringLiteral("split at %1: ").arg(split) +
                            shownAll(logged(emulation, bytes, split)).join(QStringLiteral(" | "))));
}

// The bytes go into log lines of whole commands and words, up to 32 bytes
// but for a longer command or word; the lines are the same however the
// bytes are split over two reads.
void TestDisplayModel::logLinesWhole_data()
{
    QTest::addColumn<QString>("emulation");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("lines"); // as the log's text column shows them
    // The first line holds 2 + 4 + 20 + 4 = 30 bytes. TOPLAM would make 36, past the limit of 32,
    // so the whole word moves to the next line.
    const QByteArray twoLines = QByteArray("\x1b@\x1f$\x01\x01ULKER KEK 3,65 TL.  "
                                           "\x1f$\x01\x02TOPLAM : 12,95 TL.  ");
    const QStringList twoLinesShown{"<ESC>@<US>$··ULKER KEK 3,65 TL.  <US>$··",
                                    "TOPLAM : 12,95 TL.  "};
    QTest::newRow("epson two lines") << "epson" << twoLines << twoLinesShown;
    QTest::newRow("mixed two lines") << "karma" << twoLines << twoLinesShown;
    // Each command is 3 + 20 + 1 = 24 bytes; two would be 48, so each has its own line.
    QTest::newRow("cd5220 a line a command")
        << "cd5220" << QByteArray("\x1bQAULKER KEK 3,65 TL.  \r\x1bQBTOPLAM : 12,95 TL.  \r")
        << QStringList{"<ESC>QAULKER KEK 3,65 TL.  <CR>", "<ESC>QBTOPLAM : 12,95 TL.  <CR>"};
    // 3 + 40 + 1 = 44 bytes stay on one line, because a command is not broken to keep the limit.
    QTest::newRow("aedex a command longer than a line")
        << "aedex" << QByteArray("!#9" + QByteArray(40, 'a') + "\r!#1b\r")
        << QStringList{"!#9" + QString(40, u'a') + "<CR>", "!#1b<CR>"};
    QTest::newRow("led8 price and lamp")
        << "led8" << QByteArray("\x1bQA123.95\r\x1bs1") << QStringList{"<ESC>QA123.95<CR><ESC>s1"};
    QTest::newRow("led8 a word it does not show")
        << "led8" << QByteArray("TOPLAM 12,95\x1bs2") << QStringList{"TOPLAM 12,95<ESC>s2"};
    QTest::newRow("mixed control bytes, thirty-two to a line")
        << "karma" << QByteArray(40, '\r')
        << QStringList{QStringLiteral("<CR>").repeated(32), QStringLiteral("<CR>").repeated(8)};
    // A run of 200 characters is broken at 128 and leaves 72. That is already past 32, so the last
    // word starts a new line with its space.
    QTest::newRow("mixed a word longer than any display, cut at 128")
        << "karma" << QByteArray(200, 'x') + " y"
        << QStringList{QString(128, u'x'), QString(72, u'x'), " y"};
}

void TestDisplayModel::logLinesWhole()
{
    QFETCH(QString, emulation);
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, lines);
    const QList<CommandLog::Entry> whole = logged(emulation, bytes, 0);
    QCOMPARE(linesIn(whole), lines);
    for (qsizetype split = 1; split < bytes.size(); ++split)
        QVERIFY2(shownAll(logged(emulation, bytes, split)) == shownAll(whole),
                 qPrintable(QStringLiteral("split at %1: ").arg(split) +
                            shownAll(logged(emulation, bytes, split)).join(QStringLiteral(" | "))));
}

// Each set's brightness and lamp tests are logged in their buttons' words,
// and the display takes the percent they say.
void TestDisplayModel::testsLoggedInTheirWords_data()
{
    QTest::addColumn<QString>("emulation");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("caption");
    int rows = 0;
    for (const display::CommandSet &set : display::commandSets()) {
        for (const display::SetTest &test : set.tests) {
            const QByteArray name(test.name);
            if (!name.startsWith("parlaklik") && !name.startsWith("lamba"))
                continue;
            // The set's name goes into the row's tag so that tests of the same name in different
            // sets can be told apart.
            QTest::addRow("%s:%s", set.name, test.name)
                << QString::fromLatin1(set.name)
                << codepage::encode(display::setTestWrite(test, {}))
                << QString::fromUtf8(test.caption);
            ++rows;
        }
    }
    // An exact count, 11, makes a lost or renamed test fail here instead of going unchecked.
    QCOMPARE(rows, 3 * 2 + 5); // two in each of three sets, five lamps
}

void TestDisplayModel::testsLoggedInTheirWords()
{
    QFETCH(QString, emulation);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, caption);
    const QStringList names = namesIn(logged(emulation, bytes, 0));
    // A button's bytes have to come out as a single command; a second name would mean that part of
    // them was read as something else.
    QCOMPARE(names.size(), 1);
    const QString words = QLocale(QLocale::Turkish).toLower(caption);
    QVERIFY2(names.first().endsWith(u' ' + words),
             qPrintable(names.first() + QStringLiteral(" / ") + words));
    // The rest compares brightness on the 2×20 model; the LED rows are lamp tests and carry no
    // percent.
    if (emulation == u"led8")
        return;
    Vfd2x20Model vfd;
    vfd.setEmulation(*emulationByName(emulation));
    vfd.feed(bytes);
    // The last word of the caption is the percent: one that ends in %40 needs a brightness of 40
    // after the bytes are fed.
    QCOMPARE(u'%' + QString::number(vfd.brightness()), caption.section(u' ', -1));
}

// Runs the tests without an application object, as they work on plain values and need no event
// loop. The .moc include below is needed because a class with Q_OBJECT is declared in this source
// and not in a header.
QTEST_APPLESS_MAIN(TestDisplayModel)
#include "tst_displaymodel.moc"
