/*
 * Drives the ekrantest commands against pseudo-terminals used as serial lines, and checks exit
 * codes, standard output, standard error, JSON and the bytes that arrive. Most tests map port
 * numbers to pseudo-terminal paths in a settings folder, pass that folder to cli(), then read the
 * line's other end. Where a signal, an output file or the program's own folder matters, the built
 * program is started as a process instead. In the data-driven JSON tests setLine turns a row's
 * state word into a line. Settings, holders and far sides must be in place before the command
 * runs, because it meets them as it goes.
 */
#include "asuser.h"
#include "clirunner.h"
#include "farside.h"
#include "removetree.h"
#include "standins.h"
#include "support.h"

#include "display/linecheck.h"
#include "display/rawsend.h"
#include "display/serialplatform.h"
#include "display/testrun.h"
#include <QElapsedTimer>
#include <QJsonArray>

#include <csignal>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>

#include <QProcess>

#include <optional>

// The macro specialises a template in the global namespace, so these stand outside the unnamed
// one, ahead of the addColumn and QFETCH calls in checkJson that carry the types.
Q_DECLARE_METATYPE(FarSide::Mode)
Q_DECLARE_METATYPE(Facts)
Q_DECLARE_METATYPE(Lines)

namespace {

// Upper-case pairs with one space between and none at the ends, the form the JSON's hex fields are
// compared in: the bytes 1B 40 give "1B 40", and no bytes give an empty string.
QString hexOf(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toHex(' ').toUpper());
}

// The line of a fixture as a row names it: "moving", "stopped" (it takes no
// byte), "held" (by another program), or "absent" (its port mapped to a path
// where nothing is). The device port 1 then names.
QString setLine(const QString &state, LineFixture &fixture, std::optional<PortHolder> &holder)
{
    // Points port 1 at a path in the fixture's own folder that nothing creates. An empty return
    // tells the caller that the set-up failed, which is why callers check isEmpty() before they go
    // on.
    if (state == u"absent") {
        const QString absent = fixture.folder.path() + QStringLiteral("/absent");
        return fixture.folder.map(1, absent) ? absent : QString();
    }
    // The holder is built in the caller's optional so that it keeps the device until the test
    // ends. A local one would be destroyed on return, and the line would be free again before the
    // command ran.
    if (state == u"held") {
        holder.emplace(fixture.line.slavePath());
        if (!holder->holding())
            return {};
    }
    // Any word but "stopped" leaves the line moving, "held" included. A test that uses "stopped"
    // lets the output go again itself once the command has returned.
    fixture.line.stopOutput(state == u"stopped");
    return fixture.line.slavePath();
}

} // namespace

// Qt Test runs the private slots in the order declared, and calls a slot whose name ends in _data
// to fill the table of the test without that ending, so the two names must change together. The
// class keeps no state: each test makes its own lines and settings.
class TestEkrantest : public QObject {
    Q_OBJECT
private slots:
    void sendDeliversTest4();
    void sendFailure();
    void scan();
    void scanNamesPortsThatWouldNotOpen();
    void scanSpeedNotANumber_data();
    void scanSpeedNotANumber();
    void ports();
    void portsMarkOthersTerminals();
    void portKeysWithLeadingZeros();
    void manyPortEntries();
    void sendCauses_data();
    void sendCauses();
    void unwritableOutput();
    void oddProgramFolder();
    void signalMidSend_data();
    void signalMidSend();
    void programRuns();
    void portsJson_data();
    void portsJson();
    void scanJson_data();
    void scanJson();
    void checkJson_data();
    void checkJson();
    void sendJson_data();
    void sendJson();
    void rawJson_data();
    void rawJson();
    void programPrintsOneObject_data();
    void programPrintsOneObject();
};

void TestEkrantest::sendDeliversTest4()
{
    LineFixture fixture(1, QStringLiteral("9600"));
    // The names refer to the fixture's own members, not to copies of the line or folder. A
    // structured binding must name every member, so comm appears although this test does not need
    // it.
    auto &[line, folder, comm] = fixture;
    const CliResult r = cli({QStringLiteral("send"), QStringLiteral("4")}, folder.path());
    QCOMPARE(r.code, 0);
    QCOMPARE(r.err, QString());
    // Ten bytes: ESC Q A is three, "123.95" is six and the closing CR is one.
    QCOMPARE(line.read(10), QByteArray::fromHex("1B51413132332E39350D"));
}

void TestEkrantest::sendFailure()
{
    // The port is stored and mapped, but to a path where nothing exists, so the send gets past the
    // settings and fails at the open.
    SettingsFolder folder;
    QVERIFY(folder.store(QStringLiteral("3"), QStringLiteral("9600")));
    QVERIFY(folder.map(3, folder.path() + QStringLiteral("/gone")));
    const CliResult r = cli({QStringLiteral("send"), QStringLiteral("cift")}, folder.path());
    QCOMPARE(r.code, 1);
    const QStringList lines = r.err.split(u'\n');
    // The message is compared to the letter, with its leading space and the two spaces in the
    // middle.
    QCOMPARE(lines[0], QStringLiteral(" COM PORT AÇILAMADI  AYARLARINIZI KONTROL EDİNİZ"));
    // Only the start is fixed here: the port's name and the folder its device path lies in. The
    // cause that follows is left open.
    QVERIFY2(lines[1].startsWith(QStringLiteral("COM3 (") + folder.path()), qPrintable(lines[1]));
}

void TestEkrantest::scan()
{
    PseudoTerminal two;
    // Port 10 is the last one a scan looks at, so finding it shows that the range includes its
    // end.
    PseudoTerminal ten;
    SettingsFolder folder;
    QVERIFY(folder.mapScan({{2, two.slavePath()}, {10, ten.slavePath()}}));
    QVERIFY(folder.set(QStringLiteral("terazihiz"), QStringLiteral("9600")));

    CliResult r = cli({QStringLiteral("scan")}, folder.path());
    QCOMPARE(r.code, 0);
    // Ports come in order of number, not of text, where "10" would come before "2".
    QCOMPARE(r.out, QStringLiteral("2 %1\n10 %2\n").arg(two.slavePath(), ten.slavePath()));
    // With no speed stored the scan takes 9600 and says so.
    QVERIFY(folder.set(QStringLiteral("terazihiz"), QString()));
    // An empty stored value counts as no speed. Standard output stays the same as with 9600
    // stored, and the notice goes to standard error, so a script that reads the list sees no
    // difference.
    r = cli({QStringLiteral("scan")}, folder.path());
    QCOMPARE(r.code, 0);
    QCOMPARE(r.out, QStringLiteral("2 %1\n10 %2\n").arg(two.slavePath(), ten.slavePath()));
    QCOMPARE(r.err, QStringLiteral("ekrantest: no speed stored; scanning at 9600 baud\n"));
    // No port opens at a speed no line takes: the scan fails and says so.
    r = cli({QStringLiteral("scan"), QStringLiteral("--hiz"), QStringLiteral("10")}, folder.path());
    QCOMPARE(r.code, 1);
    QCOMPARE(r.out, QString());
    QCOMPARE(r.err, QStringLiteral("ekrantest: no port among 1 to 10 opens at speed \"10\"\n"));
    // A scan sends nothing.
    QCOMPARE(two.rest(), QByteArray());
}

// A port that is there but would not open is named on standard error with
// its cause; absent ports are not. A permission cause says what to do.
void TestEkrantest::scanNamesPortsThatWouldNotOpen()
{
    PseudoTerminal two;
    PseudoTerminal three;
    SettingsFolder folder;
    QVERIFY(folder.mapScan({{2, two.slavePath()}, {3, three.slavePath()}}));
    QVERIFY(folder.set(QStringLiteral("terazihiz"), QStringLiteral("9600")));
    PortHolder holder(two.slavePath());
    // The other process must have the device before the scan starts, or COM2 would simply be found
    // like COM3.
    QVERIFY(holder.holding());

    CliResult r = cli({QStringLiteral("scan")}, folder.path());
    QCOMPARE(r.code, 0);
    QCOMPARE(r.out, QStringLiteral("3 %1\n").arg(three.slavePath()));
    // The expected text stops after the process number, and what follows it is not checked. The
    // count of one line break below shows that the absent ports were passed over in silence.
    const QString busy =
        QStringLiteral("ekrantest: cannot open COM2 (%1): in use by another program (process %2, ")
            .arg(two.slavePath())
            .arg(holder.pid());
    QVERIFY2(r.err.startsWith(busy) && r.err.count(u'\n') == 1, qPrintable(r.err));

    // This fails rather than skips, so a run without root cannot pass with the permission half
    // unchecked.
    if (::geteuid() != 0)
        QFAIL("a port this user may not open needs root to drop to another user: run the "
              "tests as root");
    // The scan runs in a child process under another user, so its exit code and error text are
    // packed into one byte string, such as "1 ekrantest: ...", and checked back in this process.
    const ChildResult child = runAsNobody([&] {
        const CliResult scan = cli({QStringLiteral("scan")}, folder.path());
        return QByteArray::number(scan.code) + ' ' + scan.err.toUtf8();
    });
    QVERIFY(child.ran);
    const QString err = QString::fromUtf8(child.output);
    // The exit code is now 1, because this user can open neither port, not even COM3, which the
    // first scan found.
    QVERIFY2(err.startsWith(u"1 "), qPrintable(err));
    QVERIFY2(err.contains(QStringLiteral("ekrantest: cannot open COM3 (%1): permission denied; add "
                                         "your user to the dialout group\n")
                              .arg(three.slavePath())),
             qPrintable(err));
}

// A speed that is no number is a mistake in the command, not a scan that
// found nothing.
void TestEkrantest::scanSpeedNotANumber_data()
{
    QTest::addColumn<QString>("speed");
    QTest::newRow("letters") << "abc";
    QTest::newRow("empty") << "";
    QTest::newRow("digits and letters") << "9600x";
    // Qt's own toInt would take both "-9600" and " 9600" as numbers. These two rows keep the
    // command stricter than that.
    QTest::newRow("negative") << "-9600";
    QTest::newRow("blank") << " 9600";
}

void TestEkrantest::scanSpeedNotANumber()
{
    QFETCH(QString, speed);
    PseudoTerminal line;
    SettingsFolder folder;
    QVERIFY(folder.mapScan({{1, line.slavePath()}}));
    // Both spellings of the option are tried, because they reach the parser differently: "-9600"
    // as an argument of its own looks like another option, and the empty speed is an empty
    // argument in one form and a bare "--hiz=" in the other.
    for (const QStringList &args :
         {QStringList{QStringLiteral("scan"), QStringLiteral("--hiz"), speed},
          QStringList{QStringLiteral("scan"), QStringLiteral("--hiz=") + speed}}) {
        const CliResult r = cli(args, folder.path());
        // Exit code 2 marks a mistake in the command, apart from the 1 of a scan that opens no
        // port.
        QCOMPARE(r.code, 2);
        QCOMPARE(r.out, QString());
        QVERIFY2(
            r.err.startsWith(QStringLiteral("ekrantest: speed \"%1\" is not a number").arg(speed)),
            qPrintable(r.err));
        QVERIFY2(r.err.contains(u"usage: "), qPrintable(r.err));
    }
}

void TestEkrantest::ports()
{
    SettingsFolder folder;
    QVERIFY(folder.map(30, QStringLiteral("/dev/ttyUSB9")));
    const CliResult r = cli({QStringLiteral("ports")}, folder.path());
    QCOMPARE(r.code, 0);
    // Only the end is compared, so lines listed ahead of port 30 do not matter.
    QVERIFY2(r.out.endsWith(QStringLiteral("30 /dev/ttyUSB9 (portlar)\n")), qPrintable(r.out));
}

// A line that is a session's terminal is marked; the numbers stay as they are.
void TestEkrantest::portsMarkOthersTerminals()
{
    PseudoTerminal first;
    PseudoTerminal shell;
    PseudoTerminal third;
    SettingsFolder folder;
    QVERIFY(folder.map(1, first.slavePath()));
    QVERIFY(folder.map(2, shell.slavePath()));
    QVERIFY(folder.map(3, third.slavePath()));
    const QByteArray path = QFile::encodeName(shell.slavePath());
    // Makes the second line the controlling terminal of a session, as a login shell's is. The
    // order matters: TIOCSCTTY is granted to a session leader without a controlling terminal, and
    // setsid is what gives a process that standing.
    Holder session([&] {
        if (::setsid() < 0)
            return false;
        const int fd = ::open(path.constData(), O_RDWR);
        // On Linux an open without O_NOCTTY may already have made this the controlling terminal.
        // The ioctl then succeeds without changing anything, so both cases end the same way.
        return fd >= 0 && ::ioctl(fd, TIOCSCTTY, 0) == 0;
    });
    QVERIFY(session.holding());
    const CliResult r = cli({QStringLiteral("ports")}, folder.path());
    QCOMPARE(r.code, 0);
    const QString expected =
        QStringLiteral("1 %1 (portlar)\n2 %2 (portlar) (a terminal session, not a display line; "
                       "never opened)\n3 %3 (portlar)\n")
            .arg(first.slavePath(), shell.slavePath(), third.slavePath());
    QVERIFY2(r.out.endsWith(expected), qPrintable(r.out));
}

void TestEkrantest::portKeysWithLeadingZeros()
{
    PseudoTerminal line;
    SettingsFolder folder;
    QVERIFY(folder.store(QStringLiteral("000004"), QStringLiteral("9600")));
    // Written directly because map() takes a number and so cannot be given the zero in "com04".
    // Both this key and the stored "000004" have to be read as 4 for the listing and the send
    // below to work.
    QVERIFY(ayarmodul::ayaryaz(QStringLiteral("portlar"), QStringLiteral("com04"), line.slavePath(),
                               folder.file()));
    CliResult r = cli({QStringLiteral("ports")}, folder.path());
    QVERIFY2(r.out.contains(QStringLiteral("4 %1 (portlar)\n").arg(line.slavePath())),
             qPrintable(r.out));
    r = cli({QStringLiteral("send"), QStringLiteral("4")}, folder.path());
    QVERIFY2(r.code == 0, qPrintable(r.err));
    QCOMPARE(line.read(10), QByteArray::fromHex("1B51413132332E39350D"));
}

void TestEkrantest::manyPortEntries()
{
    SettingsFolder folder;
    QByteArray content = "[portlar]\r\n";
    for (int n = 1; n <= 300; ++n)
        content += "com" + QByteArray::number(n) + "=/dev/ttyX" + QByteArray::number(n) + "\r\n";
    // The file is closed before the command runs, because QFile buffers writes and the last
    // entries might otherwise not be on disk yet.
    QFile f(folder.file());
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(content);
    f.close();
    // The system's ports are enumerated once per call, not once per entry:
    // 300 entries cost about what one does.
    QElapsedTimer timer;
    timer.start();
    const CliResult r = cli({QStringLiteral("ports")}, folder.path());
    const qint64 took = timer.elapsed();
    QCOMPARE(r.code, 0);
    const QStringList lines = r.out.split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 300);
    // Index 299 is the 300th line, so port 300 standing there shows the list in order of number to
    // its end.
    QCOMPARE(lines[299], QStringLiteral("300 /dev/ttyX300 (portlar)"));
    // The limit works out at 5000 / 300, about 17 ms an entry: generous for one enumeration, but
    // soon passed if each entry caused its own.
    QVERIFY2(took < 5000, qPrintable(QString::number(took)));
}

void TestEkrantest::sendCauses_data()
{
    QTest::addColumn<QString>("setUp");
    QTest::addColumn<QString>("cause");
    // "none" matches no branch of the test, so the settings folder is left without a file.
    QTest::newRow("no file") << "none"
                             << "the settings file does not exist";
    QTest::newRow("file without port") << "noport"
                                       << "no port stored in the settings file";
    QTest::newRow("folder") << "folder"
                            << "the settings file is a folder";
    QTest::newRow("FIFO") << "fifo"
                          << "the settings file is not a regular file";
    QTest::newRow("unreadable") << "unreadable"
                                << "the settings file cannot be read";
}

void TestEkrantest::sendCauses()
{
    QFETCH(QString, setUp);
    QFETCH(QString, cause);
    SettingsFolder folder;
    const QByteArray file = QFile::encodeName(folder.file());
    if (setUp == u"noport") {
        // Storing the speed alone creates the file without a port in it.
        QVERIFY(folder.set(QStringLiteral("terazihiz"), QStringLiteral("9600")));
    } else if (setUp == u"folder") {
        QVERIFY(QDir().mkdir(folder.file()));
    } else if (setUp == u"fifo") {
        // A plain open of a FIFO for reading waits for a writer, and none comes here. A command
        // that opened it that way would hang instead of naming the cause.
        QVERIFY(::mkfifo(file.constData(), 0666) == 0);
    } else if (setUp == u"unreadable") {
        QVERIFY(folder.store(QStringLiteral("1"), QStringLiteral("9600")));
        QVERIFY(::chmod(file.constData(), 0) == 0);
    }
    // As a user who is not root, who could read the unreadable file.
    const ChildResult r = runAsNobody([&] {
        const CliResult c = cli({QStringLiteral("send"), QStringLiteral("4")}, folder.path());
        return QByteArray::number(c.code) + '\n' + c.err.toUtf8();
    });
    QVERIFY(r.ran);
    // The first line is the exit code, the second the general message, which is not checked here,
    // and the third the cause. value() gives an empty string past the end, so short output fails
    // the comparison instead of going out of range.
    const QStringList lines = QString::fromUtf8(r.output).split(u'\n');
    QCOMPARE(lines.value(0), QStringLiteral("1"));
    QCOMPARE(lines.value(2), cause);
}

void TestEkrantest::unwritableOutput()
{
    QProcess p;
    // /dev/full can be opened for writing but fails writes as a full disk does. With buffered
    // output the failure may show only at the last flush, so the program has to check that too.
    p.setStandardOutputFile(QStringLiteral("/dev/full"));
    p.start(QStringLiteral(EKRANTEST_PATH), {QStringLiteral("list")});
    QVERIFY(p.waitForFinished(10000));
    // The exit code means something only after a normal exit, so a crash is ruled out before the
    // code is looked at.
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QVERIFY(p.exitCode() != 0);
    QVERIFY2(p.readAllStandardError().contains("cannot write"), "no word of the failure");
}

// A folder whose name is no UTF-8 (a Windows-1254 name out of a zip): the
// settings file beside the program is found all the same.
void TestEkrantest::oddProgramFolder()
{
    PseudoTerminal line;
    SettingsFolder folder;
    // The byte FD never occurs in UTF-8. The path is kept as raw bytes, since a QString would not
    // carry that byte through. The escape ends before the "y", which is no hex digit.
    const QByteArray odd = QFile::encodeName(folder.path()) + "/Kas\xfdyer";
    QVERIFY(::mkdir(odd.constData(), 0755) == 0);
    // Declared after folder, so it is destroyed first, and the odd folder is gone by the time the
    // folder around it is cleaned up.
    const RemoveTreeAtEnd removeOdd{odd};
    QFile binary(QStringLiteral(EKRANTEST_PATH));
    QVERIFY(binary.open(QIODevice::ReadOnly));
    const QByteArray program = binary.readAll();
    // The settings are put together by hand as bytes, since they go into the oddly named folder,
    // through the raw calls below.
    const QByteArray settings = "[ayar]\r\nteraziport=1\r\nterazihiz=9600\r\n[portlar]\r\ncom1=" +
                                QFile::encodeName(line.slavePath()) + "\r\n";
    // Creates a new file and reports true only if it was opened, written in full and closed.
    const auto writeFile = [](const QByteArray &path, const QByteArray &data, mode_t mode) {
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL, mode);
        const bool ok = fd >= 0 && ::write(fd, data.constData(), data.size()) == data.size();
        // close() comes before ok in the condition, so the descriptor is closed even after a short
        // write. That matters for the program's copy: Linux refuses to run a file that is still
        // open for writing.
        return fd >= 0 && ::close(fd) == 0 && ok;
    };
    QVERIFY(writeFile(odd + "/ekrantest", program, 0755));
    QVERIFY(writeFile(odd + "/noxilvar.dll", settings, 0644));
    // Started through a link of plain ASCII; the program finds its own folder.
    const QString run = folder.path() + QStringLiteral("/run");
    QVERIFY(::symlink((odd + "/ekrantest").constData(), QFile::encodeName(run).constData()) == 0);

    QProcess p;
    p.start(run, {QStringLiteral("send"), QStringLiteral("4")});
    QVERIFY(p.waitForFinished(10000));
    QVERIFY2(p.exitCode() == 0, p.readAllStandardError().constData());
    QCOMPARE(line.read(10), QByteArray::fromHex("1B51413132332E39350D"));
    p.start(run, {QStringLiteral("--help")});
    QVERIFY(p.waitForFinished(10000));
    const QByteArray help = p.readAllStandardOutput();
    // If the folder's name were lost on the way, the settings path would shrink to "/noxilvar.dll"
    // in the root folder. These checks see that the program neither names such a file nor has
    // created one.
    QVERIFY2(!help.contains("Settings file: /noxilvar.dll"), help.constData());
    QVERIFY(!QFileInfo::exists(QStringLiteral("/noxilvar.dll")));
}

void TestEkrantest::signalMidSend_data()
{
    QTest::addColumn<int>("signal");
    QTest::addColumn<int>("code");
    // The codes follow the shell's custom of 128 plus the signal's number: 2 for INT gives 130, 15
    // for TERM gives 143 and 1 for HUP gives 129.
    QTest::newRow("INT (Ctrl-C)") << int(SIGINT) << 130;
    QTest::newRow("TERM") << int(SIGTERM) << 143;
    QTest::newRow("HUP") << int(SIGHUP) << 129;
}

// Ended in the middle of a long send, ekrantest closes the line and removes
// its lock before it goes.
void TestEkrantest::signalMidSend()
{
    QFETCH(int, signal);
    QFETCH(int, code);
    PseudoTerminal line;
    SettingsFolder folder;
    QVERIFY(folder.use(1, line.slavePath()));
    const QString lock = QStringLiteral("/run/lock/") + lockName(line.slavePath());
    // A copy beside the settings file, which it reads.
    const QString program = folder.path() + QStringLiteral("/ekrantest");
    QVERIFY(QFile::copy(QStringLiteral(EKRANTEST_PATH), program));
    QProcess p;
    // The text is 64 x 1024 = 65,536 characters, over 32,000 of the two-byte reads below, which
    // leaves time to signal in the middle. Linux limits a single argument to 128 KiB with its
    // usual 4 KiB pages, so the text cannot grow much.
    p.start(program, {QStringLiteral("send"), QStringLiteral("4"), QStringLiteral("--toplam2"),
                      QString(64 * 1024, u'x')});
    // Until the start's news is read the process counts as starting.
    QVERIFY2(p.waitForStarted(60000), qPrintable(p.errorString()));
    // Two bytes at a time, so the line keeps moving but the send goes on:
    // once the lock is there and bytes arrive, it is in the middle of it.
    QByteArray arrived;
    for (;;) {
        arrived += line.read(2, 20);
        // Both signs are needed: the lock may be there before the first byte is sent, and the
        // signal is meant to fall while bytes are moving.
        if (QFileInfo::exists(lock) && !arrived.isEmpty())
            break;
        // No event loop runs here, so this call lets QProcess notice an exit. Without it state()
        // would stay at Running, and a program that ended early would keep the loop going for
        // good.
        p.waitForFinished(0);
        QVERIFY2(p.state() == QProcess::Running, qPrintable(p.readAllStandardError()));
    }
    QVERIFY(::kill(pid_t(p.processId()), signal) == 0);
    // Nobody reads the line from here on, so the program has to give up its unsent bytes within
    // the ten seconds instead of waiting for them to drain.
    QVERIFY(p.waitForFinished(10000));
    // A normal exit shows that the program caught the signal and ended by itself. Had the signal
    // killed it, QProcess would report a crash, and the lock could not have been removed on the
    // way out.
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QCOMPARE(p.exitCode(), code);
    QVERIFY(!QFileInfo::exists(lock));
    // The line is free again at once: no lock, no flock, no exclusive mode.
    line.rest();
    // The leftover bytes are drained just before this, so that a full line cannot stall the new
    // send. The send runs in the test's own process, a different one from the process that held
    // the line.
    display::MSComm comm(display::portsFrom(folder.path()));
    const display::RunResult r = display::runTest(4, {}, comm, folder.path());
    QVERIFY2(r.done, qPrintable(r.cause));
}

void TestEkrantest::programRuns()
{
    QProcess p;
    p.start(QStringLiteral(EKRANTEST_PATH), {QStringLiteral("show"), QStringLiteral("4")});
    QVERIFY(p.waitForFinished(10000));
    QCOMPARE(p.exitCode(), 0);
    QCOMPARE(p.readAllStandardOutput(), QByteArray("1B 51 41 31 32 33 2E 39 35 0D\n"));
    p.start(QStringLiteral(EKRANTEST_PATH), {QStringLiteral("show")});
    QVERIFY(p.waitForFinished(10000));
    // Leaving out which test to show is a mistake in the command, hence 2.
    QCOMPARE(p.exitCode(), 2);
}

void TestEkrantest::portsJson_data()
{
    QTest::addColumn<bool>("session");
    QTest::addColumn<QString>("neverOpened");
    QTest::newRow("settings entry") << false << "";
    QTest::newRow("a session's terminal") << true << "session";
}

void TestEkrantest::portsJson()
{
    QFETCH(bool, session);
    QFETCH(QString, neverOpened);
    PseudoTerminal line;
    SettingsFolder folder;
    QVERIFY(folder.map(30, line.slavePath()));
    const QByteArray path = QFile::encodeName(line.slavePath());
    // An optional, so that the holder exists only in the session row and, once made, keeps the
    // terminal until the test ends.
    std::optional<Holder> shell;
    if (session) {
        shell.emplace([&] {
            if (::setsid() < 0)
                return false;
            const int fd = ::open(path.constData(), O_RDWR);
            return fd >= 0 && ::ioctl(fd, TIOCSCTTY, 0) == 0;
        });
        QVERIFY(shell->holding());
    }
    const CliResult r = cli({QStringLiteral("ports"), QStringLiteral("--json")}, folder.path());
    QCOMPARE(r.code, 0);
    QString why;
    const std::optional<QJsonObject> object = jsonResult(r, QStringLiteral("ports"), why);
    QVERIFY2(object, qPrintable(why));
    QJsonObject entry;
    // The entry is looked up by its number, so the list may hold other ports too. If none has the
    // number 30, entry stays empty and the check below prints the output.
    for (const QJsonValue &p : object->value(u"ports").toArray()) {
        if (p[u"number"] == 30)
            entry = p.toObject();
    }
    QVERIFY2(!entry.isEmpty(), qPrintable(r.out));
    QCOMPARE(entry.value(u"device").toString(), line.slavePath());
    QCOMPARE(entry.value(u"from_settings"), QJsonValue(true));
    QCOMPARE(entry.value(u"never_opened")[u"code"].toString(), neverOpened);
    // The comparison above cannot tell null from a text that is empty or absent, as each reads
    // back as "". This one demands a real null for a port that may be opened; a key left out would
    // be undefined, which isNull() does not accept.
    QCOMPARE(entry.value(u"never_opened").isNull(), neverOpened.isEmpty());
}

void TestEkrantest::scanJson_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("storedSpeed");
    QTest::addColumn<QString>("speed");
    QTest::addColumn<QString>("speedFrom");
    QTest::addColumn<QList<int>>("found");
    QTest::addColumn<QList<int>>("refused");
    QTest::addColumn<QString>("cause");
    // Port 2 is held by another program throughout; 3 and 10 are free.
    QTest::newRow("stored speed") << QStringList{} << "9600"
                                  << "9600"
                                  << "settings" << QList<int>{3, 10} << QList<int>{2} << "";
    QTest::newRow("no speed stored") << QStringList{} << ""
                                     << "9600"
                                     << "default" << QList<int>{3, 10} << QList<int>{2} << "";
    // Refused before any device is looked at: no port is there but would not open.
    QTest::newRow("a speed no line takes")
        << QStringList{"--hiz", "10"} << "9600"
        << "10"
        << "option" << QList<int>{} << QList<int>{} << "nothing_opens";
}

void TestEkrantest::scanJson()
{
    QFETCH(QStringList, options);
    QFETCH(QString, storedSpeed);
    QFETCH(QString, speed);
    QFETCH(QString, speedFrom);
    QFETCH(QList<int>, found);
    QFETCH(QList<int>, refused);
    QFETCH(QString, cause);
    PseudoTerminal two;
    PseudoTerminal three;
    PseudoTerminal ten;
    // Keyed by port number, so that each entry of the result can be held against the device that
    // its own number stands for.
    const QMap<int, QString> devices{
        {2, two.slavePath()}, {3, three.slavePath()}, {10, ten.slavePath()}};
    SettingsFolder folder;
    QVERIFY(folder.mapScan({{2, devices[2]}, {3, devices[3]}, {10, devices[10]}}));
    QVERIFY(folder.set(QStringLiteral("terazihiz"), storedSpeed));
    PortHolder holder(devices[2]);
    QVERIFY(holder.holding());

    const CliResult r =
        cli(QStringList{QStringLiteral("scan"), QStringLiteral("--json")} + options, folder.path());
    QCOMPARE(r.code, found.isEmpty() ? 1 : 0);
    QString why;
    const std::optional<QJsonObject> object = jsonResult(r, QStringLiteral("scan"), why);
    QVERIFY2(object, qPrintable(why));
    QCOMPARE(object->value(u"speed").toString(), speed);
    QCOMPARE(object->value(u"speed_from").toString(), speedFrom);
    QCOMPARE(object->value(u"cause")[u"code"].toString(), cause);
    QList<int> numbers;
    for (const QJsonValue &p : object->value(u"found").toArray()) {
        numbers.append(p[u"number"].toInt());
        // The number was appended just above, so last() is this entry's port. A number outside the
        // map gives an empty path and fails the comparison.
        QCOMPARE(p[u"device"].toString(), devices.value(numbers.last()));
    }
    // The lists are compared whole, so order and repeats count as well as the numbers.
    QCOMPARE(numbers, found);
    numbers.clear();
    for (const QJsonValue &p : object->value(u"refused").toArray()) {
        numbers.append(p[u"number"].toInt());
        QCOMPARE(p[u"device"].toString(), devices.value(numbers.last()));
        QCOMPARE(p[u"cause"][u"code"].toString(), QStringLiteral("busy_process"));
        const QString text = p[u"cause"][u"text"].toString();
        // The comma after the number keeps a shorter process number from matching the start of a
        // longer one, as 12 would in 123.
        QVERIFY2(text.contains(QStringLiteral("process %1,").arg(holder.pid())), qPrintable(text));
    }
    QCOMPARE(numbers, refused);
}

void TestEkrantest::checkJson_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<FarSide::Mode>("mode");
    QTest::addColumn<QByteArray>("back"); // what the far side sends back
    QTest::addColumn<Facts>("facts");
    QTest::addColumn<Lines>("lines");
    QTest::addColumn<QString>("loopback");
    QTest::addColumn<QString>("cause");
    // The last field is left empty on purpose: with the others filled in, it shows that a single
    // unknown fact comes out as null.
    const AdapterFacts ftdi{QStringLiteral("FTDI"),
                            QStringLiteral("FT232R USB UART"),
                            QStringLiteral("A10K3X7Z"),
                            QStringLiteral("0403:6001"),
                            QStringLiteral("/dev/serial/by-id/usb-FTDI_FT232R-if00"),
                            {}};
    // An echo returns what was sent, so the bytes expected back are the loopback pattern itself.
    QTest::newRow("bridged, an FTDI adapter")
        << "moving" << FarSide::Mode::Echo << display::kLoopbackPattern << Facts(ftdi)
        << Lines(ModemLines{true, false, true, false}) << "echoed"
        << "";
    QTest::newRow("silent, no adapter named")
        << "moving" << FarSide::Mode::Silent << QByteArray() << Facts() << Lines() << "nothing"
        << "";
    QTest::newRow("a device that answers")
        << "moving" << FarSide::Mode::Answer << QByteArray("\x06OK") << Facts()
        << Lines(ModemLines{false, true, false, true}) << "other"
        << "";
    // The port cannot be opened, so the test returns after checking the cause, and the empty
    // loopback result is never compared.
    QTest::newRow("held") << "held" << FarSide::Mode::Silent << QByteArray() << Facts() << Lines()
                          << ""
                          << "busy_process";
}

void TestEkrantest::checkJson()
{
    QFETCH(QString, state);
    QFETCH(FarSide::Mode, mode);
    QFETCH(QByteArray, back);
    QFETCH(Facts, facts);
    QFETCH(Lines, lines);
    QFETCH(QString, loopback);
    QFETCH(QString, cause);
    // The speed differs from the 9600 a scan falls back to, so a default cannot pass for the
    // stored value.
    LineFixture fixture(1, QStringLiteral("19200"));
    std::optional<PortHolder> holder;
    const QString device = setLine(state, fixture, holder);
    QVERIFY(!device.isEmpty());
    // A named object, so that it lives through the cli() call below. A temporary would be
    // destroyed at the end of its own statement.
    const StandIns injected(facts, lines);
    FarSide far(fixture.line, mode, back);
    // The far side has to be listening before the check sends its pattern, or an echo or answer
    // could come too late.
    QVERIFY(far.running());

    const CliResult r =
        cli({QStringLiteral("check"), QStringLiteral("--json")}, fixture.folder.path());
    QCOMPARE(r.code, cause.isEmpty() ? 0 : 1);
    QString why;
    const std::optional<QJsonObject> object = jsonResult(r, QStringLiteral("check"), why);
    QVERIFY2(object, qPrintable(why));
    QCOMPARE(object->value(u"port"), QJsonValue(1));
    QCOMPARE(object->value(u"device").toString(), device);
    QCOMPARE(object->value(u"speed").toString(), QStringLiteral("19200"));
    QCOMPARE(object->value(u"cause")[u"code"].toString(), cause);
    if (!cause.isEmpty())
        return;
    // An empty fact is null, never an empty text.
    const AdapterFacts a = facts.value_or(AdapterFacts{});
    const QJsonValue adapter = object->value(u"adapter");
    const std::pair<const char16_t *, QString> fields[] = {
        {u"maker", a.maker},  {u"model", a.model}, {u"serial_number", a.serialNumber},
        {u"usb_id", a.usbId}, {u"by_id", a.byId},  {u"system_name", a.systemName}};
    // With no facts at all the fields are still expected as null inside an object: indexing an
    // adapter that is itself null would give undefined, which does not equal null.
    for (const auto &[key, want] : fields)
        QCOMPARE(adapter[QStringView(key)], want.isEmpty() ? QJsonValue() : QJsonValue(want));
    const QJsonValue modem = object->value(u"modem_lines");
    // Unlike the adapter, the modem lines become null as a whole when they could not be read, so
    // that unknown is not taken for four lines that are off.
    QCOMPARE(modem.isNull(), !lines);
    if (lines) {
        QCOMPARE(modem[u"dsr"], QJsonValue(lines->dsr));
        QCOMPARE(modem[u"cts"], QJsonValue(lines->cts));
        QCOMPARE(modem[u"dcd"], QJsonValue(lines->dcd));
        QCOMPARE(modem[u"ri"], QJsonValue(lines->ri));
    }
    const QJsonValue loop = object->value(u"loopback");
    QCOMPARE(loop[u"result"].toString(), loopback);
    // stop() returns the bytes that reached the far side, so the report is checked against what
    // arrived and not against the pattern alone.
    QCOMPARE(loop[u"sent_hex"].toString(), hexOf(far.stop()));
    QCOMPARE(loop[u"received_hex"].toString(), hexOf(back));
}

void TestEkrantest::sendJson_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("cause");
    QTest::newRow("line moving") << "moving"
                                 << "";
    QTest::newRow("line stopped") << "stopped"
                                  << "stalled";
    QTest::newRow("line held") << "held"
                               << "busy_process";
    QTest::newRow("nothing at the port") << "absent"
                                         << "no_device";
}

void TestEkrantest::sendJson()
{
    QFETCH(QString, state);
    QFETCH(QString, cause);
    LineFixture fixture(1, QStringLiteral("9600"));
    std::optional<PortHolder> holder;
    const QString device = setLine(state, fixture, holder);
    QVERIFY(!device.isEmpty());
    const CliResult r = cli({QStringLiteral("send"), QStringLiteral("4"), QStringLiteral("--json")},
                            fixture.folder.path());
    // Released before the first comparison, because a failing QCOMPARE leaves the function at
    // once. For the other states this changes nothing.
    fixture.line.stopOutput(false);
    QCOMPARE(r.code, cause.isEmpty() ? 0 : 1);
    QString why;
    const std::optional<QJsonObject> object = jsonResult(r, QStringLiteral("send"), why);
    QVERIFY2(object, qPrintable(why));
    QCOMPARE(object->value(u"port"), QJsonValue(1));
    QCOMPARE(object->value(u"device").toString(), device);
    QCOMPARE(object->value(u"speed").toString(), QStringLiteral("9600"));
    QCOMPARE(object->value(u"cause")[u"code"].toString(), cause);
    if (holder) {
        const QString text = object->value(u"cause")[u"text"].toString();
        QVERIFY2(text.contains(QStringLiteral("process %1,").arg(holder->pid())), qPrintable(text));
    }
    const QJsonArray writes = object->value(u"writes_hex").toArray();
    // The write is listed even when the send failed, so in those rows the field tells what was to
    // be sent, not what arrived.
    QCOMPARE(writes.size(), 1);
    // Bytes can be read back only in the row where the send went through. They have to match the
    // reported write exactly.
    if (cause.isEmpty())
        QCOMPARE(writes[0].toString(), hexOf(fixture.line.read(10)));
}

void TestEkrantest::rawJson_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<FarSide::Mode>("mode");
    QTest::addColumn<QByteArray>("reply"); // the far side's, in Answer mode
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("answerText");
    QTest::addColumn<QString>("cause");
    // Four bytes, 1B 40 41 42, the same as the command's argument below spells with two hex pairs
    // and a quoted text.
    const QByteArray sent("\x1b@AB");
    // In the answer's text a control byte is written as a backslash, x and two upper-case digits,
    // while printable ones stand as they are. The backslash is doubled here only for the C++
    // literal.
    QTest::newRow("echo") << "moving" << FarSide::Mode::Echo << QByteArray() << sent << "\\x1B@AB"
                          << "";
    QTest::newRow("answer") << "moving" << FarSide::Mode::Answer << QByteArray("\x06OK")
                            << QByteArray("\x06OK") << "\\x06OK"
                            << "";
    QTest::newRow("silent") << "moving" << FarSide::Mode::Silent << QByteArray() << QByteArray()
                            << ""
                            << "";
    // The far side would echo, but nothing reaches it from a stopped line, so no answer is
    // expected and the run ends with a cause.
    QTest::newRow("line stopped") << "stopped" << FarSide::Mode::Echo << QByteArray()
                                  << QByteArray() << ""
                                  << "stalled";
}

void TestEkrantest::rawJson()
{
    QFETCH(QString, state);
    QFETCH(FarSide::Mode, mode);
    QFETCH(QByteArray, reply);
    QFETCH(QByteArray, answer);
    QFETCH(QString, answerText);
    QFETCH(QString, cause);
    LineFixture fixture(1, QStringLiteral("9600"));
    std::optional<PortHolder> holder;
    const QString device = setLine(state, fixture, holder);
    QVERIFY(!device.isEmpty());
    FarSide far(fixture.line, mode, reply);
    QVERIFY(far.running());
    const CliResult r =
        cli({QStringLiteral("raw"), QStringLiteral("--json"), QStringLiteral("1B 40 \"AB\"")},
            fixture.folder.path());
    fixture.line.stopOutput(false);
    QCOMPARE(r.code, cause.isEmpty() ? 0 : 1);
    QString why;
    const std::optional<QJsonObject> object = jsonResult(r, QStringLiteral("raw"), why);
    QVERIFY2(object, qPrintable(why));
    QCOMPARE(object->value(u"port"), QJsonValue(1));
    QCOMPARE(object->value(u"device").toString(), device);
    QCOMPARE(object->value(u"cause")[u"code"].toString(), cause);
    // Checked ahead of the return for failed runs, since the waiting time is reported whether or
    // not the run succeeded.
    QCOMPARE(object->value(u"answer_wait_ms"), QJsonValue(display::kAnswerWaitMs));
    if (!cause.isEmpty()) {
        // Neither what was sent nor an answer is known of a run that failed.
        for (const char16_t *key : {u"sent_hex", u"answer_hex", u"answer_text"})
            QVERIFY(object->value(QStringView(key)).isNull());
        return;
    }
    QCOMPARE(object->value(u"sent_hex").toString(), hexOf(far.stop()));
    QCOMPARE(object->value(u"answer_hex").toString(), hexOf(answer));
    QCOMPARE(object->value(u"answer_text").toString(), answerText);
    QCOMPARE(object->value(u"answer_truncated"), QJsonValue(false));
}

void TestEkrantest::programPrintsOneObject_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("state");
    QTest::addColumn<int>("code");
    // The command must come first in each list, because the test hands args[0] to jsonResult as
    // the command's name.
    QTest::newRow("ports") << QStringList{"ports", "--json"} << "moving" << 0;
    QTest::newRow("raw") << QStringList{"raw", "0C", "--json"} << "moving" << 0;
    QTest::newRow("send on a stopped line") << QStringList{"send", "4", "--json"} << "stopped" << 1;
}

// The program itself: one line of UTF-8 JSON on standard output, and the
// exit status it reports.
void TestEkrantest::programPrintsOneObject()
{
    QFETCH(QStringList, args);
    QFETCH(QString, state);
    QFETCH(int, code);
    LineFixture fixture(1, QStringLiteral("9600"));
    std::optional<PortHolder> holder;
    QVERIFY(!setLine(state, fixture, holder).isEmpty());
    // A copy beside the settings file, which it reads.
    const QString program = fixture.folder.path() + QStringLiteral("/ekrantest");
    QVERIFY(QFile::copy(QStringLiteral(EKRANTEST_PATH), program));
    QProcess p;
    p.start(program, args);
    // The limit has to outlast the program's own wait on the stopped line, which must run out
    // before the stall is reported.
    QVERIFY(p.waitForFinished(30000));
    fixture.line.stopOutput(false);
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QCOMPARE(p.exitCode(), code);
    // The process's results are put in the form cli() returns, so that the same jsonResult check
    // serves both.
    const CliResult r{p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()),
                      QString::fromUtf8(p.readAllStandardError())};
    QString why;
    const std::optional<QJsonObject> object = jsonResult(r, args[0], why);
    QVERIFY2(object, qPrintable(why));
    // The stopped line is the one row with a code other than 0, so the expected text can be the
    // stall's, with port number 1 filled in. A new failing row with another cause would need a
    // column of its own.
    if (code != 0)
        QCOMPARE(object->value(u"cause")[u"turkish"].toString(),
                 display::turkishCause(display::Cause::Stalled, {QStringLiteral("1")}));
}

// Runs under a QCoreApplication, so the tests need no display. The moc output is included below
// because the class with Q_OBJECT is defined in a source file, not a header.
QTEST_GUILESS_MAIN(TestEkrantest)
#include "tst_ekrantest.moc"
