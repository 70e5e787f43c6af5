// The line check from the command-set window and the command line: the
// adapter's facts and the modem lines put in through the serial platform
// layer, a pseudo-terminal as the line with a far side that echoes, answers
// or stays silent.
#include "clirunner.h"
#include "display/linecheck.h"
#include "display/rawsend.h"
#include "display/serialplatform.h"
#include "farside.h"
#include "hookedline.h"
#include "screens/komutsetleri.h"
#include "standins.h"
#include "support.h"
#include "widgetsupport.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>

// Lets the enum travel through a QTest column and QFETCH. The macro has to stand outside any
// namespace and ahead of the first use of the type as a column.
Q_DECLARE_METATYPE(FarSide::Mode)

namespace {

// Both the input facts and the source of the expected by-id line, so the path is written once. The
// last field, the system's own name, is empty here, and the rows using these facts expect no line
// for it.
const AdapterFacts kFtdi{QStringLiteral("FTDI"),
                         QStringLiteral("FT232R USB UART"),
                         QStringLiteral("A10K3X7Z"),
                         QStringLiteral("0403:6001"),
                         QStringLiteral("/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A10K3X7Z-if00"),
                         {}};

// Finds a button by its object name, not its caption. The result is null when the name is unknown,
// and the callers use it without a check, so renaming a widget means changing the names here as
// well.
QPushButton *button(QWidget *w, const char *name)
{
    return w->findChild<QPushButton *>(QString::fromLatin1(name));
}

// Waits up to 30 seconds for the line workers to finish and returns false if time runs out. Events
// are processed meanwhile, so the window goes on living. The worker can be idle before the window
// has shown its result, which is why callers go on with a QTRY check.
bool waitUntilIdle()
{
    return QTest::qWaitFor([] { return !display::LineWorker::anyBusy(); }, 30000);
}

} // namespace

// Runs one set of device behaviours through both front ends. The tables cases() and sends() carry
// a window column and a cli column in the same row, and the matching _data slots just call them. A
// new behaviour therefore needs its expected texts for the window and for the command line.
class TestLineCheck : public QObject {
    Q_OBJECT
    static void cases();

private slots:
    void fromTheWindow_data() { cases(); }
    void fromTheWindow();
    void fromTheCommandLine_data() { cases(); }
    void fromTheCommandLine();
    void failureSaysWhatATestSays();
    void rawText_data();
    void rawText();
    static void sends();
    void sendFromTheWindow_data() { sends(); }
    void sendFromTheWindow();
    void sendFromTheCommandLine_data() { sends(); }
    void sendFromTheCommandLine();
    void windowStaysLive();
    void tabReachesTheLineTools();
};

// Rows for the line check: what the far side does, which adapter facts and modem lines are
// reported, and the findings expected from them. The last entry of the window column must be the
// loopback verdict, because fromTheWindow() also expects it on the status line.
void TestLineCheck::cases()
{
    QTest::addColumn<FarSide::Mode>("mode");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<Facts>("facts");
    QTest::addColumn<Lines>("lines");
    // Foreign bytes are expected twice in one line, as hex and as text. For 06 5C FE 81 the text
    // is \x06, a doubled backslash, ş and \x81: control bytes and bytes without a Windows-1254
    // character are escaped, and the backslash is doubled so that it can't be taken for an escape.
    QTest::addColumn<QStringList>("window");
    QTest::addColumn<QStringList>("cli");

    // Empty facts and empty lines stand for a port that names no adapter and can't report its
    // modem lines. The check must still go on to the loopback.
    QTest::newRow("loopback plug on a pseudo-terminal")
        << FarSide::Mode::Echo << QByteArray() << Facts() << Lines()
        << QStringList{"ADAPTÖR: BİLDİRİLMEDİ (YERLEŞİK PORT VEYA SANAL HAT)",
                       "MODEM HATLARI BU HATTA OKUNAMIYOR", "HAT YANKILIYOR: TX VE RX BAĞLI"}
        << QStringList{"adapter: none named (a built-in port or a pseudo-terminal)",
                       "modem lines: not available on this line",
                       "loopback: the line echoes what it sends: TX and RX are bridged"};
    // The modem values stand in the order DSR, CTS, DCD, RI, so true, false, true, false reads as
    // on, off, on, off. A silent far side is a finding, not an error, and the command line still
    // ends with code 0.
    QTest::newRow("USB adapter, silent device")
        << FarSide::Mode::Silent << QByteArray() << Facts(kFtdi)
        << Lines(ModemLines{true, false, true, false})
        << QStringList{"ADAPTÖR: ÜRETİCİ FTDI, MODEL FT232R USB UART, SERİ NO A10K3X7Z, USB "
                       "0403:6001",
                       "BY-ID: " + kFtdi.byId, "DSR AÇIK / CTS KAPALI / DCD AÇIK / RI KAPALI",
                       "GERİ BİR ŞEY GELMEDİ: YANKI FİŞİ YOK VEYA CİHAZ YANKILAMIYOR"}
        << QStringList{"adapter: maker FTDI, model FT232R USB UART, serial number A10K3X7Z, USB "
                       "0403:6001",
                       "by-id: " + kFtdi.byId, "modem lines: DSR on, CTS off, DCD on, RI off",
                       "loopback: nothing came back: no loopback plug, or the device does not "
                       "echo"};
    // A Windows port: the system's own name, no by-id link; the device
    // answers something of its own, shown escaped.
    QTest::newRow("device that answers")
        << FarSide::Mode::Answer << QByteArray("\x06\\\xFE\x81", 4)
        << Facts(AdapterFacts{QStringLiteral("Prolific"),
                              {},
                              {},
                              QStringLiteral("067b:2303"),
                              {},
                              QStringLiteral("Prolific USB-to-Serial Comm Port (COM4)")})
        << Lines(ModemLines{false, true, false, true})
        << QStringList{"ADAPTÖR: ÜRETİCİ Prolific, USB 067b:2303",
                       "SİSTEMDEKİ ADI: Prolific USB-to-Serial Comm Port (COM4)",
                       "DSR KAPALI / CTS AÇIK / DCD KAPALI / RI AÇIK",
                       "GERİ BAŞKA BAYTLAR GELDİ: 06 5C FE 81 (\\x06\\\\ş\\x81)"}
        << QStringList{"adapter: maker Prolific, USB 067b:2303",
                       "system name: Prolific USB-to-Serial Comm Port (COM4)",
                       "modem lines: DSR off, CTS on, DCD off, RI on",
                       "loopback: other bytes came back: 06 5C FE 81 (\\x06\\\\ş\\x81)"};
}

// HAT KONTROLÜ on the stored line: the findings in the bytes box, the
// loopback's verdict on the status line, and no byte but the pattern sent.
void TestLineCheck::fromTheWindow()
{
    QFETCH(FarSide::Mode, mode);
    QFETCH(QByteArray, answer);
    QFETCH(Facts, facts);
    QFETCH(Lines, lines);
    QFETCH(QStringList, window);
    LineFixture f(4, QStringLiteral("19200"));
    // Named so that it lives to the end of the test; a bare temporary would be gone before the
    // click starts the check.
    const StandIns standIns(facts, lines);
    // Declared after the fixture and so destroyed before it, which keeps the line alive for as
    // long as the far side uses it.
    FarSide far(f.line, mode, answer);
    QVERIFY(far.running());
    // The two callbacks supply default sample texts and do nothing, as the line check needs
    // neither.
    screens::KomutSetleri w(
        f.folder.path(), [] { return display::SampleTexts{}; }, [] {});
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QCOMPARE(button(&w, "Command6")->text(), QStringLiteral("HAT KONTROLÜ"));

    QTest::mouseClick(button(&w, "Command6"), Qt::LeftButton);
    QVERIFY(waitUntilIdle());
    // The button stays down while the check runs. Its release shows that the window has taken over
    // the result, so the texts can be read after this point.
    QTRY_VERIFY(!button(&w, "Command6")->isDown());
    const QString shown = w.findChild<QPlainTextEdit *>(QStringLiteral("baytlar"))->toPlainText();
    // The box starts with the port and its path, followed by the findings in the order of the row.
    QCOMPARE(shown, (QStringList{"COM4: " + f.line.slavePath()} + window).join(u'\n'));
    QCOMPARE(w.findChild<QLabel *>(QStringLiteral("durum"))->text(), window.last());
    // Compared as hex so that a mismatch prints readable bytes. The same pattern is expected in
    // all three modes, whatever the device sent back.
    QCOMPARE(far.stop().toHex(' '), display::kLoopbackPattern.toHex(' '));
}

// ekrantest check, on the stored port or on the one given.
void TestLineCheck::fromTheCommandLine()
{
    QFETCH(FarSide::Mode, mode);
    QFETCH(QByteArray, answer);
    QFETCH(Facts, facts);
    QFETCH(Lines, lines);
    QFETCH(QStringList, cli);
    LineFixture f(4, QStringLiteral("19200"));
    // COM6 is mapped to the same line as the stored COM4. One far side can thus serve both calls,
    // and the port name in the output tells which one was chosen.
    QVERIFY(f.folder.map(6, f.line.slavePath()));
    const StandIns standIns(facts, lines);
    for (const QStringList &args : {QStringList{"check"}, QStringList{"check", "6"}}) {
        // A new far side for each call, so that stop() returns the bytes of that call alone.
        FarSide far(f.line, mode, answer);
        QVERIFY(far.running());
        // The leading colons are needed because QFETCH has declared a local list named cli that
        // hides the function.
        const CliResult r = ::cli(args, f.folder.path());
        QCOMPARE(r.err, QString());
        QCOMPARE(r.code, 0);
        const QString port = args.size() > 1 ? QStringLiteral("COM6: ") : QStringLiteral("COM4: ");
        QCOMPARE(r.out, (QStringList{port + f.line.slavePath()} + cli).join(u'\n') + u'\n');
        QCOMPARE(far.stop().toHex(' '), display::kLoopbackPattern.toHex(' '));
    }
}

// A line that does not open is told as a test run tells it, in the window
// and on the command line.
void TestLineCheck::failureSaysWhatATestSays()
{
    LineFixture f(4, QStringLiteral("9600"));
    PortHolder holder(f.line.slavePath());
    // Without a held port the line would open, and the rest of the test would be checking success
    // texts.
    QVERIFY(holder.holding());
    QString afterTest;
    screens::KomutSetleri w(
        f.folder.path(), [] { return display::SampleTexts{}; }, [] {});
    auto *status = w.findChild<QLabel *>(QStringLiteral("durum"));
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // The wait belongs inside the lambda: the message box appears while the test run is being
    // waited for, and answerMessages has to be there to answer it. Exactly one box is expected.
    const QList<SeenMessage> seen = answerMessages([&] {
        QTest::mouseClick(button(&w, "testdugmesi(0)"), Qt::LeftButton);
        QVERIFY(waitUntilIdle());
    });
    QCOMPARE(seen.size(), 1);
    // The status text of the failed test run is the reference for the line check and the free send
    // below.
    afterTest = status->text();
    QVERIFY2(afterTest.startsWith(u"COM4: "), qPrintable(afterTest));
    // Cleared before each further step; otherwise the text left by the previous step would satisfy
    // the comparison at once.
    status->clear();
    QTest::mouseClick(button(&w, "Command6"), Qt::LeftButton);
    QVERIFY(waitUntilIdle());
    QTRY_COMPARE(status->text(), afterTest);
    status->clear();
    // The bytes must be valid, so that the send gets past parsing and fails at opening the line.
    w.findChild<QLineEdit *>(QStringLiteral("serbest"))->setText(QStringLiteral("0C"));
    QTest::mouseClick(button(&w, "Command7"), Qt::LeftButton);
    QVERIFY(waitUntilIdle());
    QTRY_COMPARE(status->text(), afterTest);

    // The error output of send serves as the reference for check and raw, so the wording itself is
    // tested in one place, apart from the phrase looked for below.
    const CliResult send = ::cli({QStringLiteral("send"), QStringLiteral("4")}, f.folder.path());
    const CliResult check = ::cli({QStringLiteral("check")}, f.folder.path());
    QCOMPARE(check.code, 1);
    QCOMPARE(check.out, QString());
    QVERIFY2(check.err.contains(u"in use by another program"), qPrintable(check.err));
    QCOMPARE(check.err, send.err);
    const CliResult raw =
        ::cli({QStringLiteral("raw"), QStringLiteral("0C"), QStringLiteral("--answer=50")},
              f.folder.path());
    QCOMPARE(raw.code, 1);
    QCOMPARE(raw.out, QString());
    QCOMPARE(raw.err, send.err);
    // None of the attempts may have put a byte on the line.
    QCOMPARE(f.line.rest(), QByteArray());
}

// The check runs beside the window: held inside its open, the window still
// answers, and says an operation runs.
void TestLineCheck::windowStaysLive()
{
    LineFixture f(4, QStringLiteral("9600"));
    FarSide far(f.line, FarSide::Mode::Echo);
    LineHooks hooks;
    Gate gate;
    // Runs where the worker opens the line and holds it there until gate.open(). This makes the
    // busy state last as long as the checks below need, with no reliance on timing.
    hooks.open = [&](const QString &) { gate.pass(); };
    HookedLines hooked(hooks);
    screens::KomutSetleri w(
        f.folder.path(), [] { return display::SampleTexts{}; }, [] {});
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QTest::mouseClick(button(&w, "Command6"), Qt::LeftButton);
    // Waits until the worker has really reached the gate. Checking straight after the click could
    // come before the operation has got that far.
    QVERIFY(QTest::qWaitFor([&] { return gate.holding(); }, 30000));
    QVERIFY(button(&w, "Command6")->isDown());
    QCOMPARE(w.findChild<QProgressBar *>(QStringLiteral("ProgressBar1"))->format(),
             QStringLiteral("HAT KONTROL EDİLİYOR..."));
    // A second operation while the first is held: the window refuses it with a status text instead
    // of queueing it. The pattern alone arriving at the far side, checked at the end, confirms
    // that this test sent nothing.
    QTest::mouseClick(button(&w, "testdugmesi(0)"), Qt::LeftButton);
    auto *status = w.findChild<QLabel *>(QStringLiteral("durum"));
    QCOMPARE(status->text(), QStringLiteral("BİR PORT İŞLEMİ SÜRÜYOR; BİTMESİNİ BEKLEYİN."));
    // Must come before the wait for idle, as the worker can't finish while the gate is shut.
    gate.open();
    QVERIFY(waitUntilIdle());
    QTRY_COMPARE(status->text(), QStringLiteral("HAT YANKILIYOR: TX VE RX BAĞLI"));
    QCOMPARE(far.stop(), display::kLoopbackPattern);
}

// Tab goes from the last test to the line check, the free bytes and their
// button, then on to the find steps.
void TestLineCheck::tabReachesTheLineTools()
{
    SettingsFolder folder;
    screens::KomutSetleri w(
        folder.path(), [] { return display::SampleTexts{}; }, [] {});
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    const QStringList chain = focusChain(w.findChild<QWidget *>(QStringLiteral("setler")));
    const qsizetype at = chain.indexOf(QStringLiteral("Command6"));
    // Starts one place before Command6, so the step from the last test button is covered too. If
    // Command6 were missing from the chain, no slice could match, since the expected list contains
    // it.
    QCOMPARE(chain.mid(at - 1, 6), (QStringList{"testdugmesi(8)", "Command6", "serbest", "Command7",
                                                "Command1", "Command5"}));
}

void TestLineCheck::rawText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("error");
    QTest::addColumn<QString>("piece");
    // Marks a row that must parse. Other values are RawError kinds cast to int, and piece is then
    // the part of the input that the error points at.
    const int ok = -1;
    QTest::newRow("pairs and a text")
        << "1B 40 \"MERHABA\" 0D" << QByteArray("\x1b@MERHABA\r") << ok << QString();
    QTest::newRow("pairs together, lower case")
        << "1b40ff" << QByteArray("\x1b@\xff") << ok << QString();
    QTest::newRow("Turkish text in Windows-1254")
        << "\"ŞİĞ\"0D" << QByteArray("\xde\xdd\xd0\r") << ok << QString();
    QTest::newRow("quote and backslash inside a text")
        << R"("a\"b\\c\d")" << QByteArray("a\"b\\c\\d") << ok << QString();
    // Correctly quoted, but it yields no byte, so it is refused in the same way as blank input.
    QTest::newRow("empty text is no byte")
        << "\"\"" << QByteArray() << int(display::RawError::Empty) << QString();
    QTest::newRow("blank") << "  " << QByteArray() << int(display::RawError::Empty) << QString();
    // Valid pairs before the fault don't matter: the piece is 4 alone, not the whole input.
    QTest::newRow("odd digit") << "1B 4" << QByteArray() << int(display::RawError::NotHex) << "4";
    QTest::newRow("word without quotes")
        << "1B MERHABA" << QByteArray() << int(display::RawError::NotHex) << "MERHABA";
    // The piece runs from the opening quote to the end of the input.
    QTest::newRow("open quote") << "0D \"ABC" << QByteArray() << int(display::RawError::OpenQuote)
                                << "\"ABC";
    QTest::newRow("letter outside the code page")
        << "\"5 ₺\"" << QByteArray() << int(display::RawError::NotInCodePage) << "₺";
}

// The free send's bytes: hex pairs and quoted texts, nothing else.
void TestLineCheck::rawText()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QFETCH(int, error);
    QFETCH(QString, piece);
    display::RawError e;
    const std::optional<QByteArray> parsed = display::parseRawBytes(text, &e);
    // Compared first because a failed QCOMPARE leaves the function. Below it, the branch taken is
    // the one the row asks for, and e is read only after a failed parse.
    QCOMPARE(parsed.has_value(), error < 0);
    if (parsed)
        QCOMPARE(parsed->toHex(' '), bytes.toHex(' '));
    else
        QCOMPARE(std::pair(int(e.kind), e.piece), std::pair(error, piece));
}

// Rows for the free send. Unlike in cases(), the last window entry is the status line alone and
// doesn't appear in the bytes box.
void TestLineCheck::sends()
{
    QTest::addColumn<FarSide::Mode>("mode");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("sent");
    QTest::addColumn<QStringList>("window");
    QTest::addColumn<QStringList>("cli");
    const QString text = QStringLiteral("1B 40 \"MERHABA Ş\" 0D");
    // Two pairs, nine characters of text and a closing pair make 12 bytes; Ş takes one byte, DE,
    // in Windows-1254.
    const QByteArray sent("\x1b@MERHABA \xde\r");
    const QString hex = QStringLiteral("1B 40 4D 45 52 48 41 42 41 20 DE 0D");
    QTest::newRow("silent display")
        << FarSide::Mode::Silent << QByteArray() << text << sent
        << QStringList{"GÖNDERİLDİ: " + hex, "GÖNDERİLDİ; 300 MS İÇİNDE CEVAP GELMEDİ"}
        << QStringList{"sent: " + hex, "answer: none within 300 ms"};
    // The length 5 is given because the answer ends in a NUL, which would otherwise be lost. The
    // NUL must show up in the hex, in the escaped text and in the count.
    QTest::newRow("display that answers")
        << FarSide::Mode::Answer << QByteArray("\x06OK\xfd\x00", 5) << text << sent
        << QStringList{"GÖNDERİLDİ: " + hex, "CEVAP: 06 4F 4B FD 00", "CEVAP METNİ: \\x06OKı\\x00",
                       "GÖNDERİLDİ; 5 BAYT CEVAP GELDİ"}
        << QStringList{"sent: " + hex, "answer: 06 4F 4B FD 00", "answer text: \\x06OKı\\x00"};
    QTest::newRow("echo") << FarSide::Mode::Echo << QByteArray() << QStringLiteral("\"A\"42")
                          << QByteArray("AB")
                          << QStringList{"GÖNDERİLDİ: 41 42", "CEVAP: 41 42", "CEVAP METNİ: AB",
                                         "GÖNDERİLDİ; 2 BAYT CEVAP GELDİ"}
                          << QStringList{"sent: 41 42", "answer: 41 42", "answer text: AB"};
    // An answer that goes on is cut at 4 KB.
    const QByteArray flood(5000, 'x');
    // Of 5000 bytes the first 4096 are shown and 904 are left out. The status line counts the
    // shown bytes, and an extra line tells of the cut.
    QTest::newRow("answer over 4 KB")
        << FarSide::Mode::Answer << flood << QStringLiteral("0C") << QByteArray("\x0c")
        << QStringList{"GÖNDERİLDİ: 0C", "CEVAP: " + display::hexBytes(flood.left(4096)),
                       "CEVAP METNİ: " + QString(4096, u'x'), "CEVABIN İLK 4096 BAYTI GÖSTERİLDİ",
                       "GÖNDERİLDİ; 4096 BAYT CEVAP GELDİ"}
        << QStringList{"sent: 0C", "answer: " + display::hexBytes(flood.left(4096)),
                       "answer text: " + QString(4096, u'x'), "answer cut at 4096 bytes"};
}

// SERBEST GÖNDER: the typed bytes on the stored line in one write; what was
// sent and what came back in the bytes box, the answer's size on the status line.
void TestLineCheck::sendFromTheWindow()
{
    QFETCH(FarSide::Mode, mode);
    QFETCH(QByteArray, answer);
    QFETCH(QString, text);
    QFETCH(QByteArray, sent);
    QFETCH(QStringList, window);
    LineFixture f(4, QStringLiteral("19200"));
    FarSide far(f.line, mode, answer);
    QVERIFY(far.running());
    // No hook is set; the object is here to record the size of each write. A send split in two
    // would give two entries and fail the last comparison, even with the right bytes.
    LineHooks hooks;
    HookedLines hooked(hooks);
    screens::KomutSetleri w(
        f.folder.path(), [] { return display::SampleTexts{}; }, [] {});
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.findChild<QLineEdit *>(QStringLiteral("serbest"))->setText(text);
    QTest::mouseClick(button(&w, "Command7"), Qt::LeftButton);
    QVERIFY(waitUntilIdle());
    QTRY_VERIFY(!button(&w, "Command7")->isDown());
    // Takes the status text off the list, so it must come before the rest is joined for the bytes
    // box.
    const QString status = window.takeLast();
    QCOMPARE(w.findChild<QPlainTextEdit *>(QStringLiteral("baytlar"))->toPlainText(),
             window.join(u'\n'));
    QCOMPARE(w.findChild<QLabel *>(QStringLiteral("durum"))->text(), status);
    QCOMPARE(far.stop().toHex(' '), sent.toHex(' '));
    QCOMPARE(hooks.writes(), QList<qsizetype>{sent.size()}); // in one write
}

// ekrantest raw: the arguments are joined, so the shell's words and quotes
// may fall either way.
void TestLineCheck::sendFromTheCommandLine()
{
    QFETCH(FarSide::Mode, mode);
    QFETCH(QByteArray, answer);
    QFETCH(QString, text);
    QFETCH(QByteArray, sent);
    QFETCH(QStringList, cli);
    LineFixture f(4, QStringLiteral("19200"));
    FarSide far(f.line, mode, answer);
    QVERIFY(far.running());
    // Splitting at blanks tears the quoted text apart: "MERHABA and Ş" become two arguments. The
    // command has to join them with a blank again, or the byte 20 between them would be missing
    // from what was sent.
    const CliResult r =
        ::cli(QStringList{QStringLiteral("raw")} + text.split(u' '), f.folder.path());
    QCOMPARE(r.err, QString());
    QCOMPARE(r.code, 0);
    QCOMPARE(r.out, cli.join(u'\n') + u'\n');
    QCOMPARE(far.stop().toHex(' '), sent.toHex(' '));
}

// The window tests need a full application with widgets and an event loop, which this macro
// creates.
QTEST_MAIN(TestLineCheck)
#include "tst_linecheck.moc"
