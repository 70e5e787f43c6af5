/*
 * Runs the test prints against pseudo-terminals in place of serial ports and compares the bytes
 * that arrive, or the fault and cause reported when a run fails. A settings folder holds the port
 * number and speed and maps port numbers to device paths; the MSComm control finds its ports
 * through that folder, and runTest is given both. The folder therefore has to be set up before a
 * run, and the far end is read after it. Two of the tests need no line: they check how port text
 * is parsed and how errors are worded.
 */
#include "display/testrun.h"
#include "settings/codepage.h"
#include "support.h"

#include <QElapsedTimer>
#include <QFile>

using namespace display;

namespace {

// Joins the writes of a layout into one byte string, since the far end of a line cannot see where
// one write stopped and the next began. The expectation follows layoutWrites, so a changed layout
// needs no change here; the fixed hex bytes further down pin one layout independently.
QByteArray expectedBytes(int test, const SampleTexts &texts)
{
    QByteArray all;
    for (const QString &w : layoutWrites(test, texts))
        all += codepage::encode(w);
    return all;
}

} // namespace

// Each test makes its own lines, folder and control, so the order of the tests does not matter.
// Within a test, reusing one control for two runs is deliberate: it shows that nothing sticks from
// the first.
class TestRun : public QObject {
    Q_OBJECT
private slots:
    void everyLayoutReachesTheLine_data();
    void everyLayoutReachesTheLine();
    void test4WithStoredPort();
    void failures_data();
    void failures();
    void portText_data();
    void portText();
    void readsSettingsAfreshEachRun();
    void busyPort();
    void hangUpInTheMiddle();
    void causesInBothLanguages_data();
    void causesInBothLanguages();
};

void TestRun::everyLayoutReachesTheLine_data()
{
    QTest::addColumn<int>("test");
    QTest::addColumn<SampleTexts>("texts");
    SampleTexts edited;
    // Letters such as Ç here and ı in the next text lie outside ASCII, so their bytes depend on
    // the code page conversion.
    edited.musteriakrani = QStringLiteral("ÇAY 2,50 TL");
    edited.toplam = QStringLiteral("TOPLAM : 99,99 TL. ve fazlası");
    edited.toplam2 = QStringLiteral("-45.5");
    // Two rows for each test, one with the default texts and one with the edited ones.
    for (int t = 0; t < kTestCount; ++t) {
        QTest::addRow("%s initial", kTests[std::size_t(t)].name) << t << SampleTexts{};
        QTest::addRow("%s edited", kTests[std::size_t(t)].name) << t << edited;
    }
}

void TestRun::everyLayoutReachesTheLine()
{
    QFETCH(int, test);
    QFETCH(SampleTexts, texts);
    LineFixture fixture(4, QStringLiteral("9600"));
    // The names refer to parts of the fixture, which must outlive them.
    auto &[line, folder, comm] = fixture;
    const RunResult r = runTest(test, texts, comm, folder.path());
    QVERIFY2(r.done, qPrintable(r.cause));
    // The run closes the port itself; the caller never does.
    QVERIFY(!comm.portOpen());
    const QByteArray expected = expectedBytes(test, texts);
    // Takes just the expected number of bytes, so that the next check can show nothing was sent
    // beyond them.
    QCOMPARE(line.read(expected.size()), expected);
    QCOMPARE(line.rest(), QByteArray());
}

void TestRun::test4WithStoredPort()
{
    LineFixture fixture(1, QStringLiteral("9600"));
    auto &[line, folder, comm] = fixture;
    QVERIFY(runTest(4, SampleTexts{}, comm, folder.path()).done);
    // Ten bytes: ESC, then QA123.95, then a carriage return. fromHex skips the blank in the
    // middle.
    QCOMPARE(line.read(10), QByteArray::fromHex("1B5141313233 2E39350D"));
    QCOMPARE(line.rest(), QByteArray());
}

void TestRun::failures_data()
{
    QTest::addColumn<QString>("port");   // "-" leaves the key out
    QTest::addColumn<QString>("speed");  // "-" leaves the key out
    QTest::addColumn<QString>("device"); // "pty", "missing" or "file"
    // False where the stored port number is absent or unusable, which gives a cause but no fault;
    // true where the speed or the device is to blame.
    QTest::addColumn<bool>("serialFault");
    QTest::newRow("no settings file") << "-"
                                      << "-"
                                      << "pty" << false;
    QTest::newRow("port but no speed") << "1"
                                       << "-"
                                       << "pty" << true;
    QTest::newRow("speed 0") << "1"
                             << "0"
                             << "pty" << true;
    QTest::newRow("speed abc") << "1"
                               << "abc"
                               << "pty" << true;
    QTest::newRow("port empty") << ""
                                << "9600"
                                << "pty" << false;
    QTest::newRow("port abc") << "abc"
                              << "9600"
                              << "pty" << false;
    // Cut down to 16 bits, 70000 would become 4464 and look like a usable port, so the whole value
    // has to be judged.
    QTest::newRow("port 70000") << "70000"
                                << "9600"
                                << "pty" << false;
    QTest::newRow("port 0") << "0"
                            << "9600"
                            << "pty" << false;
    QTest::newRow("absent device") << "1"
                                   << "9600"
                                   << "missing" << true;
    QTest::newRow("regular file as device") << "1"
                                            << "9600"
                                            << "file" << true;
}

// Each row must end with a cause, a closed port and not one byte on the line.
void TestRun::failures()
{
    QFETCH(QString, port);
    QFETCH(QString, speed);
    QFETCH(QString, device);
    QFETCH(bool, serialFault);
    // Exists in every row, even those that map port 1 elsewhere. In the bad speed rows it is the
    // mapped device, so its silence shows the run stopped before writing.
    PseudoTerminal line;
    SettingsFolder folder;
    const QString file = folder.path() + QStringLiteral("/not-a-port");
    const QByteArray content("unchanged");
    if (device == u"file") {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    if (port != u"-") {
        QVERIFY(folder.set(QStringLiteral("teraziport"), port));
        const QString path = device == u"pty"    ? line.slavePath()
                             : device == u"file" ? file
                                                 : folder.path() + QStringLiteral("/nothing");
        // Only port 1 is mapped, whatever the port text says.
        QVERIFY(folder.map(1, path));
    }
    if (speed != u"-")
        QVERIFY(folder.set(QStringLiteral("terazihiz"), speed));

    MSComm comm(display::portsFrom(folder.path()));
    const RunResult r = runTest(4, SampleTexts{}, comm, folder.path());
    QVERIFY(!r.done);
    QVERIFY(!r.cause.isEmpty());
    QCOMPARE(r.fault.has_value(), serialFault);
    QVERIFY(!comm.portOpen());
    QCOMPARE(line.rest(), QByteArray());
    if (device == u"file") {
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // A plain file mapped as a port must be refused without being emptied or written to.
        QCOMPARE(f.readAll(), content);
    }
}

void TestRun::portText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("number"); // 0: refused
    QTest::newRow("3") << "3" << 3;
    // Blanks and tabs around the number are dropped, while a blank between digits, as in "1 2"
    // below, refuses the text.
    QTest::newRow("blanks around") << " \t12 " << 12;
    QTest::newRow("leading zero") << "007" << 7;
    QTest::newRow("many leading zeros") << "000003" << 3;
    // Thirteen characters, yet accepted: the value sets the limit, not the length of the text.
    QTest::newRow("zeros before the 16-bit top") << "0000000032767" << 32767;
    QTest::newRow("zeros only") << "0000" << 0;
    QTest::newRow("16-bit top") << "32767" << 32767;
    // One above 32767, the largest signed 16-bit number.
    QTest::newRow("beyond 16 bits") << "32768" << 0;
    QTest::newRow("empty") << "" << 0;
    QTest::newRow("zero") << "0" << 0;
    QTest::newRow("sign") << "-3" << 0;
    QTest::newRow("plus") << "+3" << 0;
    QTest::newRow("fraction") << "3.0" << 0;
    QTest::newRow("inner blank") << "1 2" << 0;
    QTest::newRow("letters") << "COM3" << 0;
}

void TestRun::portText()
{
    QFETCH(QString, text);
    QFETCH(int, number);
    // A refusal becomes 0 here, which cannot be mistaken for an accepted port because 0 is itself
    // refused.
    QCOMPARE(parsePortText(text).value_or(0), number);
}

void TestRun::readsSettingsAfreshEachRun()
{
    PseudoTerminal first;
    PseudoTerminal second;
    SettingsFolder folder;
    QVERIFY(folder.map(1, first.slavePath()));
    QVERIFY(folder.map(2, second.slavePath()));
    QVERIFY(folder.store(QStringLiteral("1"), QStringLiteral("9600")));
    MSComm comm(display::portsFrom(folder.path()));
    QVERIFY(runTest(1, SampleTexts{}, comm, folder.path()).done);
    // Only the stored port changes; the control stays the same and is not told, so the second run
    // reaches the other line only if the setting is read again.
    QVERIFY(folder.set(QStringLiteral("teraziport"), QStringLiteral("2")));
    QVERIFY(runTest(3, SampleTexts{}, comm, folder.path()).done);
    // The two tests differ by one trailing blank, nine bytes against eight, so the contents also
    // show which run reached which line.
    QCOMPARE(first.rest(), QByteArray("123.95   "));
    QCOMPARE(second.rest(), QByteArray("123.95  "));
}

void TestRun::busyPort()
{
    LineFixture fixture(1, QStringLiteral("9600"));
    auto &[line, folder, comm] = fixture;
    // Keeps the line taken until the end of the test, so the run meets a port already in use.
    PortHolder other(line.slavePath());
    QVERIFY(other.holding());
    const RunResult r = runTest(4, SampleTexts{}, comm, folder.path());
    QVERIFY(!r.done);
    QCOMPARE(r.fault, std::optional(SerialFault::Busy));
    // The cause has to name the device path, not just the port number.
    QVERIFY(r.cause.contains(line.slavePath()));
}

// A child process plays the far side, so that the line can break while this process is still
// inside runTest.
void TestRun::hangUpInTheMiddle()
{
    SettingsFolder folder;
    QVERIFY(folder.store(QStringLiteral("1"), QStringLiteral("115200")));
    pid_t reader = -1;
    {
        PseudoTerminal line;
        QVERIFY(folder.map(1, line.slavePath()));
        // A far side that takes the first bytes, then hangs up.
        reader = ::fork();
        // After the fork both processes hold the master side. This one drops its copy at the end
        // of the block, so the child's exit closes the last copy and hangs up the line.
        if (reader == 0) {
            line.read(100);
            ::_exit(0);
        }
    } // this process's copy of the master is gone; the child holds the last one

    MSComm comm(display::portsFrom(folder.path()));
    SampleTexts big;
    // 204800 characters are far more than a terminal buffers, so the run still has bytes to send
    // when the far side leaves after its first read.
    big.toplam2 = QString(200 * 1024, u'7');
    const RunResult r = runTest(4, big, comm, folder.path());
    ::waitpid(reader, nullptr, 0);
    QVERIFY(!r.done);
    QCOMPARE(r.fault, std::optional(SerialFault::HangUp));
    QVERIFY(!comm.portOpen());

    // The same control serves the next run on a fresh line.
    PseudoTerminal fresh;
    // Port 1 now leads to a new terminal, and the ten bytes arriving there show that the hang-up
    // left the control usable.
    QVERIFY(folder.map(1, fresh.slavePath()));
    QVERIFY(runTest(4, SampleTexts{}, comm, folder.path()).done);
    QCOMPARE(fresh.read(10), QByteArray::fromHex("1B51413132332E39350D"));
}

void TestRun::causesInBothLanguages_data()
{
    QTest::addColumn<Cause>("cause");
    QTest::addColumn<QStringList>("facts");
    QTest::addColumn<SerialFault>("fault");
    QTest::addColumn<QString>("english"); // as the command line prints it
    QTest::addColumn<QString>("turkish"); // as the windows show it
    using C = Cause;
    using F = SerialFault;
    const QStringList none;
    // The texts pick facts by place: the Turkish one for a busy port uses the process number
    // alone, the one for a stale lock only the path.
    const QStringList lock{"812", "/run/lock/LCK..ttyS1"};
    QTest::newRow("held line") << C::Stalled << QStringList{"1"} << F::Stalled
                               << "the line took no byte for 1 second"
                               << "HAT 1 SANİYEDİR BAYT ALMIYOR";
    QTest::newRow("hung up") << C::HungUp << none << F::HangUp << "the line hung up"
                             << "BAĞLANTI KOPTU";
    QTest::newRow("in use, lock file") << C::BusyProcess << lock << F::Busy
                                       << "in use by another program (process 812, lock file "
                                          "/run/lock/LCK..ttyS1)"
                                       << "BAŞKA BİR PROGRAM KULLANIYOR (süreç 812)";
    QTest::newRow("in use, flock") << C::Busy << none << F::Busy << "in use by another program"
                                   << "BAŞKA BİR PROGRAM KULLANIYOR";
    // Shares its fault with "not a serial line" below but has its own wording: a cause is finer
    // than a fault.
    QTest::newRow("console") << C::SystemConsole << none << F::NotSerialLine << "the system console"
                             << "SİSTEM KONSOLU, AÇILMAZ";
    QTest::newRow("absent") << C::NoDevice << none << F::NoDevice << "no such device"
                            << "YOK";
    QTest::newRow("no permission") << C::NoPermission << none << F::PermissionDenied
                                   << "permission denied; add your user to the dialout group"
                                   << "İZİN YOK (dialout grubu)";
    QTest::newRow("not a serial line")
        << C::NotSerialLine << none << F::NotSerialLine << "not a serial line"
        << "SERİ PORT DEĞİL";
    // Reported as OpenFailed and not as Busy, because the process named in the lock has ended.
    QTest::newRow("stale lock") << C::StaleLock << lock << F::OpenFailed
                                << "stale lock file /run/lock/LCK..ttyS1; process 812 has ended; "
                                   "remove it"
                                << "ESKİ KİLİT DOSYASI SİLİNMELİ: /run/lock/LCK..ttyS1";
    // A fact is put in as it is, whatever it holds.
    QTest::newRow("facts with percent signs")
        << C::StepFailed << QStringList{"write", "%2 %1"} << F::WriteFailed << "write failed: %2 %1"
        << "YAZILAMADI";
}

// One table gives both languages; every cause has its row.
void TestRun::causesInBothLanguages()
{
    QFETCH(Cause, cause);
    QFETCH(QStringList, facts);
    QFETCH(SerialFault, fault);
    QFETCH(QString, english);
    QFETCH(QString, turkish);
    const SerialError e(QStringLiteral("COM4 (/dev/ttyUSB0)"), cause, facts);
    QCOMPARE(e.fault(), fault);
    // The English message starts with the port's name; the Turkish text compared next comes
    // without it.
    QCOMPARE(e.message(), QStringLiteral("COM4 (/dev/ttyUSB0): ") + english);
    QCOMPARE(e.turkish(), turkish);
    // Does not depend on the row. It relies on the causes being numbered from 0 without gaps and
    // on StoppedBySignal being the last, so a cause added after that one would not be reached.
    for (int c = 0; c <= int(Cause::StoppedBySignal); ++c) {
        QVERIFY2(!englishCause(Cause(c)).isEmpty(), qPrintable(QString::number(c)));
        QVERIFY2(!turkishCause(Cause(c)).isEmpty(), qPrintable(QString::number(c)));
    }
}

QTEST_GUILESS_MAIN(TestRun)
#include "tst_testrun.moc"
