#include "asuser.h"
#include "display/finder.h"
#include "display/layouts.h"
#include "display/mscomm.h"
#include "display/portscan.h"
#include "display/testrun.h"
#include "hang.h"
#include "settings/codepage.h"
#include "support.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSerialPort>
#include <QThread>

#include <memory>

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>

using namespace display;

namespace {

// Runs one step and gives the fault it raised, if any.
template <typename Step> std::optional<SerialFault> faultOf(Step step)
{
    try {
        step();
    } catch (const SerialError &e) {
        return e.fault();
    }
    return std::nullopt;
}

// A line that records each step and fails the one it is told to.
class RecordingLine : public SerialLine {
public:
    RecordingLine(QStringList &log, QString failing, Result failure)
        : log_(log), failing_(std::move(failing)), failure_(failure)
    {
    }
    Result open(const QString &, const LineSettings &) override
    {
        const Result r = step(QStringLiteral("open"));
        open_ = r == Result::Ok;
        return r;
    }
    Result configure(const LineSettings &) override { return step(QStringLiteral("configure")); }
    Result write(QByteArrayView, int) override { return step(QStringLiteral("write")); }
    Result drain(int) override { return step(QStringLiteral("drain")); }
    void discard() override { log_.append(QStringLiteral("discard")); }
    void close() override
    {
        log_.append(QStringLiteral("close"));
        open_ = false;
    }
    bool isOpen() const override { return open_; }
    QString errorText() const override { return QStringLiteral("refused"); }

private:
    Result step(const QString &name)
    {
        log_.append(name);
        return name == failing_ ? failure_ : Result::Ok;
    }
    QStringList &log_;
    QString failing_;
    Result failure_;
    bool open_ = false;
};

// Another program's UUCP lock file on a device, removed again at the end.
class ForeignLockFile {
public:
    ForeignLockFile(const QString &device, const QByteArray &content)
        : path_(QStringLiteral("/run/lock/") + lockName(device))
    {
        // The device is a pseudo-terminal this test just made: a lock file
        // already there was left by a process that ended with an earlier
        // terminal of the same number.
        QFile::remove(path_);
        QFile f(path_);
        written_ =
            f.open(QIODevice::WriteOnly | QIODevice::NewOnly) && f.write(content) == content.size();
    }
    ~ForeignLockFile() { QFile::remove(path_); }
    bool written() const { return written_; }
    QString path() const { return path_; }

private:
    QString path_;
    bool written_ = false;
};

QByteArray lockdevText(pid_t pid)
{
    return QByteArray::number(pid).rightJustified(10, ' ') + '\n';
}

QByteArray binaryPid(pid_t pid)
{
    const int n = pid;
    return QByteArray(reinterpret_cast<const char *>(&n), sizeof n);
}

// The PID of a process that has ended.
pid_t endedProcess()
{
    const pid_t gone = ::fork();
    if (gone == 0)
        ::_exit(0);
    ::waitpid(gone, nullptr, 0);
    return gone;
}

// Everything a run, a scan and a find try do with the port, each with its
// cause; nothing may reach the line.
struct Refusals {
    RunResult run;
    QList<int> scanned;
    QStringList skipped;
};

Refusals tryEveryWay(const SettingsFolder &folder)
{
    Refusals r;
    MSComm comm(display::portsFrom(folder.path()));
    r.run = runTest(4, SampleTexts{}, comm, folder.path());
    r.scanned = scanPorts(comm, QStringLiteral("9600"));
    DisplayFinder finder(QStringLiteral("epson"));
    while (finder.next(comm,
                       [&](int, SerialFault, const QString &cause) { r.skipped.append(cause); })) {
    }
    return r;
}

// Whether a program could take the device for itself now.
bool flockFree(const QString &device)
{
    const int fd = ::open(QFile::encodeName(device).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    const bool free = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    if (fd >= 0)
        ::close(fd);
    return free;
}

// The bytes test 4 sends with the sample texts as they start.
QByteArray test4Bytes()
{
    return codepage::encode(layoutWrites(4, SampleTexts{}).join(QString()));
}

// A thread that is waited for when it goes, so a test that fails while it
// runs ends cleanly once its hang is let go.
struct Joined {
    void operator()(QThread *t) const
    {
        t->wait();
        delete t;
    }
};
using JoinedThread = std::unique_ptr<QThread, Joined>;

} // namespace

class TestSerial : public QObject {
    Q_OBJECT
private slots:
    void settingsText_data();
    void settingsText();
    void portNumbers_data();
    void portNumbers();
    void bytesReachTheLine();
    void reopensAfterClose();
    void customSpeed();
    void refusesWhatIsNoTerminal_data();
    void refusesWhatIsNoTerminal();
    void busyPort();
    void failedStepClosesThePort();
    void destructorClosesThePort();
    void hangUpWhileWriting();
    void writeStopsWhenItsThreadIsAsked();
    void stepOrder_data();
    void stepOrder();
    void othersLocksHonoured_data();
    void othersLocksHonoured();
    void staleLockTakenOver_data();
    void staleLockTakenOver();
    void staleLockNotOurs();
    void flockHonoured();
    void flockHeldWhileOpen();
    void othersTerminalsRefused_data();
    void othersTerminalsRefused();
    void othersTerminalWhereProcessesAreHidden_data();
    void othersTerminalWhereProcessesAreHidden();
    void oneLockPerDevice();
    void ptyReadsNoMoreThanAsked();
    void openThatNeverReturns();
    void closeThatNeverReturns();
    void stopDuringAHang_data();
    void stopDuringAHang();
    void closeAfterAStopGetsItsTime();
    void lockedNumbersPassedOver_data();
    void lockedNumbersPassedOver();
};

void TestSerial::settingsText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("9600,N,8,1") << "9600,N,8,1" << true;
    QTest::newRow("120,N,8,1") << "120,N,8,1" << true;
    QTest::newRow("115200,e,7,2") << "115200,e,7,2" << true;
    QTest::newRow("1200,O,5,1.5") << "1200,O,5,1.5" << true;
    QTest::newRow("mark and space") << "300,M,6,1" << true;
    QTest::newRow("empty speed") << ",N,8,1" << false;
    QTest::newRow("zero") << "0,N,8,1" << false;
    QTest::newRow("negative") << "-9600,N,8,1" << false;
    QTest::newRow("not a number") << "abc,N,8,1" << false;
    QTest::newRow("blank in speed") << " 9600,N,8,1" << false;
    QTest::newRow("beyond 32 bits") << "99999999999,N,8,1" << false;
    QTest::newRow("slowest a line takes") << "50,N,8,1" << true;
    QTest::newRow("fastest a line takes") << "4000000,N,8,1" << true;
    QTest::newRow("below what a line takes") << "49,N,8,1" << false;
    QTest::newRow("beyond what a line takes") << "4000001,N,8,1" << false;
    QTest::newRow("parity X") << "9600,X,8,1" << false;
    QTest::newRow("data 9") << "9600,N,9,1" << false;
    QTest::newRow("stop 3") << "9600,N,8,3" << false;
    QTest::newRow("missing part") << "9600,N,8" << false;
    QTest::newRow("extra part") << "9600,N,8,1,1" << false;
}

void TestSerial::settingsText()
{
    QFETCH(QString, text);
    QFETCH(bool, accepted);
    MSComm comm(display::portsFrom(QDir::tempPath()));
    const auto fault = faultOf([&] { comm.setSettings(text); });
    QCOMPARE(!fault.has_value(), accepted);
    if (fault)
        QCOMPARE(*fault, SerialFault::BadSettings);
}

void TestSerial::portNumbers_data()
{
    QTest::addColumn<int>("number");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("1") << 1 << true;
    QTest::newRow("36") << 36 << true;
    QTest::newRow("32767") << 32767 << true;
    QTest::newRow("0") << 0 << false;
    QTest::newRow("-1") << -1 << false;
    QTest::newRow("32768") << 32768 << false;
}

void TestSerial::portNumbers()
{
    QFETCH(int, number);
    QFETCH(bool, accepted);
    MSComm comm(display::portsFrom(QDir::tempPath()));
    const auto fault = faultOf([&] { comm.setCommPort(number); });
    QCOMPARE(!fault.has_value(), accepted);
}

void TestSerial::bytesReachTheLine()
{
    LineFixture fixture(3);
    auto &[line, folder, comm] = fixture;
    comm.setCommPort(3);
    comm.setSettings(QStringLiteral("9600,N,8,1"));
    comm.setPortOpen(true);
    QVERIFY(comm.portOpen());
    comm.setOutput(QStringLiteral("\x1bQA\r"));
    comm.setOutput(QString()); // an empty text sends nothing
    comm.setOutput(QStringLiteral("İ\n"));
    comm.setPortOpen(false);
    QVERIFY(!comm.portOpen());
    QCOMPARE(line.read(6), QByteArray::fromHex("1B51410DDD0A"));
    QCOMPARE(comm.device(), line.slavePath());
}

void TestSerial::reopensAfterClose()
{
    LineFixture fixture(1);
    auto &[line, folder, comm] = fixture;
    for (int i = 0; i < 3; ++i)
        sendPass(comm, 1, QStringLiteral("9600,N,8,1"), QString::number(i));
    QCOMPARE(line.read(3), QByteArray("012"));
    QVERIFY(!lockFiles().contains(lockName(line.slavePath())));
}

void TestSerial::customSpeed()
{
    LineFixture fixture(1);
    auto &[line, folder, comm] = fixture;
    sendPass(comm, 1, QStringLiteral("120,N,8,1"), QStringLiteral("x"));
    QCOMPARE(line.read(1), QByteArray("x"));
}

void TestSerial::refusesWhatIsNoTerminal_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<SerialFault>("fault");
    QTest::newRow("regular file") << "file" << SerialFault::NotSerialLine;
    QTest::newRow("folder") << "folder" << SerialFault::NotSerialLine;
    QTest::newRow("nothing") << "missing" << SerialFault::NoDevice;
    QTest::newRow("/dev/null") << "/dev/null" << SerialFault::NotSerialLine;
    QTest::newRow("/dev/zero") << "/dev/zero" << SerialFault::NotSerialLine;
    QTest::newRow("controlling terminal") << "/dev/tty" << SerialFault::NotSerialLine;
    QTest::newRow("console") << "/dev/console" << SerialFault::NotSerialLine;
    QTest::newRow("pty multiplexer") << "/dev/ptmx" << SerialFault::NotSerialLine;
    QTest::newRow("link to /dev/null") << "link" << SerialFault::NotSerialLine;
    QTest::newRow("no mapping at all") << "unmapped" << SerialFault::NoDevice;
}

void TestSerial::refusesWhatIsNoTerminal()
{
    QFETCH(QString, kind);
    QFETCH(SerialFault, fault);
    SettingsFolder folder;
    // A name of its own, so that its lock file could be told from those of
    // tests running beside this one.
    const QString name = QFileInfo(folder.path()).fileName() + u'-' + kind;
    const QString path = kind.startsWith(u'/') ? kind : folder.path() + u'/' + name;
    const QByteArray content("keep me");
    if (kind.startsWith(u'/') && !QFileInfo::exists(kind))
        QFAIL("no such device on this machine");
    if (kind == u"link")
        QVERIFY(QFile::link(QStringLiteral("/dev/null"), path));
    if (kind == u"file") {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
    } else if (kind == u"folder") {
        QVERIFY(QDir().mkdir(path));
    }
    const int number = kind == u"unmapped" ? 32000 : 7;
    if (kind != u"unmapped")
        QVERIFY(folder.map(number, path));

    MSComm comm(display::portsFrom(folder.path()));
    comm.setCommPort(number);
    comm.setSettings(QStringLiteral("9600,N,8,1"));
    try {
        comm.setPortOpen(true);
        QFAIL("opened");
    } catch (const SerialError &e) {
        QCOMPARE(e.fault(), fault);
        if (fault == SerialFault::NotSerialLine)
            QVERIFY2(e.message().endsWith(u"not a serial line"), qPrintable(e.message()));
    }
    QVERIFY(!comm.portOpen());
    if (kind == u"file") {
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), content);
    }
    if (kind == u"missing")
        QVERIFY(!QFile::exists(path));
    QVERIFY(!lockFiles().contains(lockName(path)));
}

void TestSerial::busyPort()
{
    LineFixture fixture(2);
    auto &[line, folder, comm] = fixture;
    {
        PortHolder other(line.slavePath());
        QVERIFY(other.holding());
        comm.setCommPort(2);
        comm.setSettings(QStringLiteral("9600,N,8,1"));
        QCOMPARE(faultOf([&] { comm.setPortOpen(true); }), std::optional(SerialFault::Busy));
        QVERIFY(!comm.portOpen());
    }
    // Once the other program lets go, the port opens.
    QVERIFY(probePort(comm, 2, QStringLiteral("9600")));
}

void TestSerial::failedStepClosesThePort()
{
    LineFixture fixture(1);
    auto &[line, folder, comm] = fixture;
    comm.setCommPort(1);
    comm.setSettings(QStringLiteral("9600,N,8,1"));
    comm.setPortOpen(true);
    QCOMPARE(faultOf([&] { comm.setSettings(QString()); }),
             std::optional(SerialFault::BadSettings));
    QVERIFY(!comm.portOpen());
    // The next pass on the same control works.
    sendPass(comm, 1, QStringLiteral("9600,N,8,1"), QStringLiteral("ok"));
    QCOMPARE(line.read(2), QByteArray("ok"));
}

void TestSerial::destructorClosesThePort()
{
    PseudoTerminal line;
    SettingsFolder folder;
    QVERIFY(folder.map(1, line.slavePath()));
    {
        MSComm comm(display::portsFrom(folder.path()));
        comm.setCommPort(1);
        comm.setPortOpen(true);
    }
    MSComm again(display::portsFrom(folder.path()));
    again.setCommPort(1);
    again.setPortOpen(true);
    QVERIFY(again.portOpen());
}

void TestSerial::hangUpWhileWriting()
{
    auto line = std::make_unique<PseudoTerminal>();
    SettingsFolder folder;
    QVERIFY(folder.map(1, line->slavePath()));
    MSComm comm(display::portsFrom(folder.path()));
    comm.setCommPort(1);
    comm.setSettings(QStringLiteral("115200,N,8,1"));
    comm.setPortOpen(true);
    line.reset(); // the far side goes away while the port is open
    const auto fault = faultOf([&] { comm.setOutput(QString(64 * 1024, u'x')); });
    QVERIFY(fault.has_value());
    QCOMPARE(*fault, SerialFault::HangUp);
    QVERIFY(!comm.portOpen());
}

// A long text on a line that takes no more, with no stall limit worth the
// name: asked to stop by its thread's owner, the write gives up at once, the
// rest unsent, instead of waiting for the line.
void TestSerial::writeStopsWhenItsThreadIsAsked()
{
    PseudoTerminal far;
    SerialLine::Result opened = SerialLine::Result::Failed;
    SerialLine::Result got = SerialLine::Result::Ok;
    // Made, used and closed on one thread, as a window's line operation is.
    std::unique_ptr<QThread> thread(QThread::create([&] {
        std::unique_ptr<SerialLine> line = display::makeSerialPortLine();
        opened = line->open(far.slavePath(), *display::parseLineSettings(u"9600,N,8,1"));
        if (opened == SerialLine::Result::Ok)
            got = line->write(QByteArray(32767, '8'), 10 * 60 * 1000);
        line->close();
    }));
    thread->start();
    // The first bytes at the far end: the write is under way.
    pollfd arrived{far.masterFd(), POLLIN, 0};
    const int underWay = ::poll(&arrived, 1, 30000);
    thread->requestInterruption();
    const bool ended = thread->wait(60000);
    far.closeMaster(); // ends a write that did not listen, so the test can end
    thread->wait();
    QCOMPARE(opened, SerialLine::Result::Ok);
    QCOMPARE(underWay, 1);
    QVERIFY2(ended, "the write went on after its thread was asked to stop");
    QCOMPARE(got, SerialLine::Result::Stopped);
}

void TestSerial::stepOrder_data()
{
    using R = SerialLine::Result;
    QTest::addColumn<QString>("failing");
    QTest::addColumn<SerialLine::Result>("failure");
    QTest::addColumn<QStringList>("steps");
    QTest::newRow("all done") << QString() << R::Ok
                              << QStringList{"open", "write", "write", "drain", "close"};
    QTest::newRow("open refused") << "open" << R::Busy << QStringList{"open"};
    QTest::newRow("write fails") << "write" << R::Failed
                                 << QStringList{"open", "write", "discard", "close"};
    QTest::newRow("line hangs up")
        << "write" << R::HungUp << QStringList{"open", "write", "discard", "close"};
    QTest::newRow("drain stalls") << "drain" << R::Stalled
                                  << QStringList{"open",  "write",   "write",
                                                 "drain", "discard", "close"};
}

void TestSerial::stepOrder()
{
    QFETCH(QString, failing);
    QFETCH(SerialLine::Result, failure);
    QFETCH(QStringList, steps);
    PseudoTerminal device; // a real serial line for the checks before the open
    QStringList log;
    {
        MSComm comm([&](int) { return device.slavePath(); },
                    std::make_unique<RecordingLine>(log, failing, failure));
        const auto fault = faultOf([&] {
            comm.setCommPort(1);
            comm.setSettings(QStringLiteral("9600,N,8,1"));
            comm.setPortOpen(true);
            comm.setOutput(QStringLiteral("a"));
            comm.setOutput(QStringLiteral("b"));
            comm.setPortOpen(false);
        });
        QCOMPARE(fault.has_value(), !failing.isEmpty());
        QVERIFY(!comm.portOpen());
    }
    QCOMPARE(log, steps);

    // A control destroyed while open drops what waits and closes.
    log.clear();
    {
        MSComm comm([&](int) { return device.slavePath(); },
                    std::make_unique<RecordingLine>(log, QString(), SerialLine::Result::Ok));
        comm.setPortOpen(true);
    }
    QCOMPARE(log, (QStringList{"open", "discard", "close"}));
}

void TestSerial::othersLocksHonoured_data()
{
    QTest::addColumn<QString>("format");
    QTest::newRow("lockdev, minicom, picocom: ten characters and a newline") << "text";
    QTest::newRow("the PID alone, no newline") << "bare";
    QTest::newRow("four bytes of text and a newline, as a boot script writes") << "  1\n";
    QTest::newRow("four characters of text, no newline") << "   1";
    QTest::newRow("older tools: a binary int") << "binary";
    QTest::newRow("Qt: PID, program, host") << "qt";
    QTest::newRow("unreadable content") << "garbage";
}

void TestSerial::othersLocksHonoured()
{
    QFETCH(QString, format);
    PseudoTerminal line;
    SettingsFolder folder;
    QVERIFY(folder.mapScan({{3, line.slavePath()}}));
    QVERIFY(folder.store(QStringLiteral("3"), QStringLiteral("9600")));
    Holder holder([] { return true; }); // a live process, the lock's holder
    QByteArray content;
    // Process 1 lives as long as the machine: a holder whose PID has four
    // characters or fewer.
    pid_t pid = format.contains(u'1') ? 1 : holder.pid();
    if (format == u"text") {
        content = lockdevText(pid);
    } else if (format == u"bare") {
        content = QByteArray::number(pid);
    } else if (format == u"binary") {
        content = binaryPid(pid);
    } else if (format == u"qt") {
        content = QByteArray::number(pid) + "\nminicom\nhost\n";
    } else if (format.contains(u'1')) {
        content = format.toLatin1();
    } else {
        content = "not a pid\n";
        pid = 0;
    }
    ForeignLockFile lock(line.slavePath(), content);
    QVERIFY(lock.written());

    MSComm comm(display::portsFrom(folder.path()));
    const RunResult r = runTest(4, SampleTexts{}, comm, folder.path());
    QVERIFY(!r.done);
    QCOMPARE(r.fault, std::optional(SerialFault::Busy));
    QVERIFY2(r.cause.contains(lock.path()), qPrintable(r.cause));
    if (pid > 0)
        QVERIFY2(
            r.cause.contains(QStringLiteral("in use by another program (process %1,").arg(pid)),
            qPrintable(r.cause));
    QCOMPARE(scanPorts(comm, QStringLiteral("9600")), QList<int>());
    QCOMPARE(line.rest(), QByteArray());
    QFile f(lock.path());
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), content);
}

void TestSerial::staleLockTakenOver_data()
{
    QTest::addColumn<QString>("format");
    QTest::newRow("ten characters and a newline") << "text";
    QTest::newRow("the PID alone, no newline") << "bare";
    QTest::newRow("a binary int") << "binary";
    QTest::newRow("Qt: PID, program, host") << "qt";
}

void TestSerial::staleLockTakenOver()
{
    QFETCH(QString, format);
    LineFixture fixture(1, QStringLiteral("9600"));
    auto &[line, folder, comm] = fixture;
    const pid_t gone = endedProcess();
    const QByteArray content = format == u"text"     ? lockdevText(gone)
                               : format == u"bare"   ? QByteArray::number(gone)
                               : format == u"binary" ? binaryPid(gone)
                                                     : QByteArray::number(gone) + "\nqt\nhost\n";
    ForeignLockFile lock(line.slavePath(), content);
    QVERIFY(lock.written());
    const RunResult r = runTest(4, SampleTexts{}, comm, folder.path());
    QVERIFY2(r.done, qPrintable(r.cause));
    QCOMPARE(line.read(10), QByteArray::fromHex("1B51413132332E39350D"));
    QVERIFY(!QFile::exists(lock.path()));
}

// A stale lock this user may not remove is named as such, not as a holder.
void TestSerial::staleLockNotOurs()
{
    PseudoTerminal line;
    QVERIFY(::fchmod(line.slaveFd(), 0666) == 0);
    SettingsFolder folder;
    QVERIFY(folder.use(1, line.slavePath()));
    const pid_t gone = endedProcess();
    ForeignLockFile lock(line.slavePath(), lockdevText(gone)); // root's, in a sticky folder
    QVERIFY(lock.written());
    const ChildResult child = runAsNobody([&] {
        MSComm comm(display::portsFrom(folder.path()));
        return runTest(4, SampleTexts{}, comm, folder.path()).cause.toUtf8();
    });
    QVERIFY(child.ran);
    QCOMPARE(QString::fromUtf8(child.output),
             QStringLiteral("COM1 (%1): stale lock file %2; process %3 has ended; remove it")
                 .arg(line.slavePath(), lock.path())
                 .arg(gone));
    QVERIFY(QFile::exists(lock.path()));
    QCOMPARE(line.rest(), QByteArray());
}

// A program that locks the line with flock alone, as picocom does.
void TestSerial::flockHonoured()
{
    PseudoTerminal line;
    SettingsFolder folder;
    QVERIFY(folder.mapScan({{1, line.slavePath()}}));
    QVERIFY(folder.store(QStringLiteral("1"), QStringLiteral("9600")));
    const QByteArray device = QFile::encodeName(line.slavePath());
    auto flocker = std::make_unique<Holder>([&] {
        const int fd = ::open(device.constData(), O_RDWR | O_NOCTTY);
        return fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    });
    QVERIFY(flocker->holding());
    QVERIFY(!lockFiles().contains(lockName(line.slavePath())));

    const Refusals r = tryEveryWay(folder);
    QCOMPARE(r.run.fault, std::optional(SerialFault::Busy));
    QVERIFY2(r.run.cause.endsWith(u"in use by another program"), qPrintable(r.run.cause));
    QCOMPARE(r.scanned, QList<int>());
    QVERIFY2(r.skipped.value(0).endsWith(u"in use by another program"),
             qPrintable(r.skipped.join(u'\n')));
    QCOMPARE(line.rest(), QByteArray());

    flocker.reset();
    MSComm comm(display::portsFrom(folder.path()));
    QVERIFY(runTest(4, SampleTexts{}, comm, folder.path()).done);
}

// While our port is open, a program that asks for an flock finds it taken.
void TestSerial::flockHeldWhileOpen()
{
    PseudoTerminal line;
    SettingsFolder folder;
    QVERIFY(folder.map(1, line.slavePath()));
    const QByteArray device = QFile::encodeName(line.slavePath());
    const auto othersFlock = [&] {
        const ChildResult r = runAs(0, 0, {0}, [&] {
            const int fd = ::open(device.constData(), O_RDWR | O_NOCTTY);
            if (fd < 0)
                return QByteArray("no open");
            return ::flock(fd, LOCK_EX | LOCK_NB) == 0 ? QByteArray("locked")
                                                       : QByteArray("refused");
        });
        return r.ran ? r.output : QByteArray("child failed");
    };
    MSComm comm(display::portsFrom(folder.path()));
    comm.setCommPort(1);
    comm.setPortOpen(true);
    QCOMPARE(othersFlock(), QByteArray("refused"));
    comm.setPortOpen(false);
    QCOMPARE(othersFlock(), QByteArray("locked"));
}

void TestSerial::othersTerminalsRefused_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("a session's controlling terminal") << "session";
    QTest::newRow("the consoles /proc/consoles lists") << "console";
}

// A shell's terminal or a console is never written to, by a run, a scan or a
// find try; the virtual display's terminal, in no session, stays usable.
void TestSerial::othersTerminalsRefused()
{
    QFETCH(QString, kind);
    SettingsFolder folder;
    PseudoTerminal line;
    std::unique_ptr<Holder> session;
    QString device = line.slavePath();
    QString cause = QStringLiteral("a terminal session, not a display line");
    if (kind == u"session") {
        const QByteArray path = QFile::encodeName(device);
        session = std::make_unique<Holder>([&] {
            if (::setsid() < 0)
                return false;
            const int fd = ::open(path.constData(), O_RDWR);
            return fd >= 0 && ::ioctl(fd, TIOCSCTTY, 0) == 0;
        });
        QVERIFY(session->holding());
    } else {
        QFile consoles(QStringLiteral("/proc/consoles"));
        QVERIFY2(consoles.open(QIODevice::ReadOnly), "cannot read /proc/consoles");
        const QByteArray first = consoles.readLine().simplified();
        QVERIFY2(!first.isEmpty(), "no console listed in /proc/consoles");
        device = QStringLiteral("/dev/") + QString::fromLatin1(first.split(' ').first());
        QVERIFY2(QFileInfo::exists(device), qPrintable(device + QStringLiteral(" is missing")));
        // /dev/tty0 and its kind are refused before, as no serial line.
        const bool virtualConsole = QRegularExpression(QStringLiteral("^/dev/(tty[0-9]+|console)$"))
                                        .match(device)
                                        .hasMatch();
        cause = virtualConsole ? QStringLiteral("not a serial line")
                               : QStringLiteral("the system console");
    }
    QVERIFY(folder.mapScan({{1, device}}));
    QVERIFY(folder.store(QStringLiteral("1"), QStringLiteral("9600")));

    const Refusals r = tryEveryWay(folder);
    QCOMPARE(r.run.fault, std::optional(SerialFault::NotSerialLine));
    QCOMPARE(r.run.cause, QStringLiteral("COM1 (%1): %2").arg(device, cause));
    QCOMPARE(r.scanned, QList<int>());
    QCOMPARE(r.skipped.value(0), r.run.cause);
    QVERIFY(!lockFiles().contains(lockName(device)));
    QCOMPARE(line.rest(), QByteArray());

    // The ports map says so, and numbers the others as before.
    const QList<PortEntry> ports = portMap(folder.file());
    QCOMPARE(ports.first().number, 1);
    QCOMPARE(ports.first().refused ? englishCause(*ports.first().refused) : QString(),
             cause == QStringLiteral("a terminal session, not a display line") ||
                     cause == QStringLiteral("the system console")
                 ? cause
                 : QString());

    if (session) {
        session.reset();
        MSComm comm(display::portsFrom(folder.path()));
        const RunResult after = runTest(4, SampleTexts{}, comm, folder.path());
        QVERIFY2(after.done, qPrintable(after.cause));
    }
}

void TestSerial::othersTerminalWhereProcessesAreHidden_data()
{
    QTest::addColumn<bool>("hidden");
    QTest::addColumn<bool>("own");
    QTest::addColumn<QString>("refusal");
    const QString others = englishCause(Cause::OthersTerminal);
    QTest::newRow("hidden, another user's") << true << false << others;
    QTest::newRow("hidden, the user's own") << true << true << QString();
    QTest::newRow("in sight, another user's") << false << false << QString();
}

// Where /proc hides other users' processes, another user's pseudo-terminal
// may be their shell's without a sign of it: it is refused, said so. Its
// own pseudo-terminals, and all where every process is in sight, are not.
void TestSerial::othersTerminalWhereProcessesAreHidden()
{
    QFETCH(bool, hidden);
    QFETCH(bool, own);
    QFETCH(QString, refusal);
    if (::geteuid() != 0)
        QFAIL("needs root: a /proc of its own, mounted hidepid, and another user");
    PseudoTerminal line;
    const QByteArray slave = QFile::encodeName(line.slavePath());
    QVERIFY(::chmod(slave.constData(), 0666) == 0);
    if (own)
        QVERIFY(::chown(slave.constData(), kNobody, kNogroup) == 0);
    const ChildResult r = runAs(0, 0, {0}, [&]() -> QByteArray {
        if (::unshare(CLONE_NEWNS) != 0 ||
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            return "no mount namespace: " + QByteArray(::strerror(errno));
        if (hidden &&
            ::mount("proc", "/proc", "proc", MS_NOSUID | MS_NODEV | MS_NOEXEC, "hidepid=2") != 0)
            return "no /proc with hidepid: " + QByteArray(::strerror(errno));
        if (!becomeUser(kNobody, kNogroup))
            return "cannot become nobody";
        const std::optional<Refusal> refused = openRefusal(line.slavePath());
        return refused ? refused->cause.toUtf8() : QByteArray();
    });
    QVERIFY2(r.ran, r.output.constData());
    QCOMPARE(QString::fromUtf8(r.output), refusal);
}

void TestSerial::oneLockPerDevice()
{
    PseudoTerminal line;
    SettingsFolder folder;
    const QString link = folder.path() + QStringLiteral("/ekran.tty");
    QVERIFY(QFile::link(line.slavePath(), link));
    QVERIFY(folder.map(1, link));
    QVERIFY(folder.map(2, line.slavePath()));

    // A sender that holds the device through the link, in a process of its own.
    Holder first([&] {
        auto *comm = new MSComm(display::portsFrom(folder.path()));
        comm->setCommPort(1);
        comm->setPortOpen(true);
        return comm->portOpen();
    });
    QVERIFY(first.holding());

    // The second names the device itself: it is the same device, and busy.
    MSComm second(display::portsFrom(folder.path()));
    second.setCommPort(2);
    QCOMPARE(faultOf([&] { second.setPortOpen(true); }), std::optional(SerialFault::Busy));
    QCOMPARE(line.rest(), QByteArray());
    first.release();
    // Once the first let go, it opens.
    QVERIFY(probePort(second, 2, QStringLiteral("9600")));
}

void TestSerial::ptyReadsNoMoreThanAsked()
{
    LineFixture fixture(1);
    auto &[line, folder, comm] = fixture;
    sendPass(comm, 1, QStringLiteral("9600,N,8,1"), QStringLiteral("0123456789"));
    QCOMPARE(line.read(4), QByteArray("0123"));
    QCOMPARE(line.read(6), QByteArray("456789"));
}

QTEST_GUILESS_MAIN(TestSerial)
// An open that never returns is given up: the port is named as not
// answering, and the open, when it ends at last, keeps nothing.
void TestSerial::openThatNeverReturns()
{
    PseudoTerminal line;
    SettingsFolder folder;
    QVERIFY(folder.map(1, line.slavePath()));
    auto hang = std::make_unique<Hang>(display::platform::Call::Open);
    std::optional<SerialError> refused;
    {
        MSComm comm(display::portsFrom(folder.path()));
        comm.setCommPort(1);
        try {
            comm.setPortOpen(true);
        } catch (const SerialError &e) {
            refused = e;
        }
        QVERIFY(!comm.portOpen());
    }
    QVERIFY(refused);
    QCOMPARE(refused->cause(), Cause::NotAnswering);
    QCOMPARE(refused->turkish(), QStringLiteral("PORT YANIT VERMİYOR"));
    QVERIFY(!lockFiles().contains(lockName(line.slavePath())));
    // Let go after its control is gone, the open takes the line and must
    // give it back; its thread ends with it.
    QVERIFY(hang->entered());
    const ThreadNumber hung = hang->thread();
    hang.reset();
    QTRY_VERIFY_WITH_TIMEOUT(!threadRuns(hung), 30000);
    QVERIFY(flockFree(line.slavePath()));
    QCOMPARE(line.rest(), QByteArray());
}

// A last close that never returns is given up once the message has left:
// the port is named as not answering, and stays taken until the close ends
// by itself.
void TestSerial::closeThatNeverReturns()
{
    PseudoTerminal line;
    SettingsFolder folder;
    QVERIFY(folder.use(1, line.slavePath(), QStringLiteral("9600")));
    auto hang = std::make_unique<Hang>(display::platform::Call::Close);
    RunResult got;
    QElapsedTimer run;
    run.start();
    {
        MSComm comm(display::portsFrom(folder.path()));
        got = runTest(4, SampleTexts{}, comm, folder.path());
        QVERIFY(!comm.portOpen());
    }
    QVERIFY2(run.elapsed() >= display::kAnswerMs, "the close was given up early");
    QVERIFY(hang->entered());
    QCOMPARE(got.done, false);
    QVERIFY(got.error);
    QCOMPARE(got.error->cause(), Cause::CloseNotAnswering);
    QCOMPARE(got.operatorCause, QStringLiteral("PORT YANIT VERMİYOR"));
    QCOMPARE(line.rest(), test4Bytes());
    QVERIFY(!lockFiles().contains(lockName(line.slavePath())));
    QVERIFY(!flockFree(line.slavePath()));
    const ThreadNumber hung = hang->thread();
    hang.reset();
    QTRY_VERIFY_WITH_TIMEOUT(!threadRuns(hung), 30000);
    QVERIFY(flockFree(line.slavePath()));
}

void TestSerial::stopDuringAHang_data()
{
    QTest::addColumn<display::platform::Call>("call");
    QTest::addColumn<bool>("sent");
    QTest::newRow("first open") << display::platform::Call::Open << false;
    QTest::newRow("last close") << display::platform::Call::Close << true;
}

// A stop asked while the first open or the last close hangs ends the
// operation at once, stopped; the message went out only before a close.
void TestSerial::stopDuringAHang()
{
    QFETCH(display::platform::Call, call);
    QFETCH(bool, sent);
    PseudoTerminal line;
    SettingsFolder folder;
    QVERIFY(folder.use(1, line.slavePath(), QStringLiteral("9600")));
    RunResult got;
    const JoinedThread thread(QThread::create([&] {
        MSComm comm(display::portsFrom(folder.path()));
        got = runTest(4, SampleTexts{}, comm, folder.path());
    }));
    Hang hang(call); // goes first: a thread still in it can end
    thread->start();
    QVERIFY(hang.entered());
    thread->requestInterruption();
    // Not heard, the stop would leave the call to its bound: not answering.
    thread->wait();
    hang.letGo();
    QVERIFY(got.error);
    QCOMPARE(got.error->cause(), Cause::Stopped);
    QTRY_VERIFY_WITH_TIMEOUT(!threadRuns(hang.thread()), 30000);
    QVERIFY(flockFree(line.slavePath()));
    QCOMPARE(line.rest(), sent ? test4Bytes() : QByteArray());
}

// A close that begins after a stop is what frees the port: the stop that
// ended the step does not cut it short; only its own bound does.
void TestSerial::closeAfterAStopGetsItsTime()
{
    PseudoTerminal line;
    SettingsFolder folder;
    QVERIFY(folder.map(1, line.slavePath()));
    std::optional<SerialError> refused;
    qint64 waited = 0;
    const JoinedThread thread(QThread::create([&] {
        MSComm comm(display::portsFrom(folder.path()));
        comm.setCommPort(1);
        comm.setPortOpen(true);
        QThread::currentThread()->requestInterruption();
        // The read hears the stop; the port is closed after it.
        QElapsedTimer close;
        close.start();
        try {
            comm.input(1, 60000);
        } catch (const SerialError &e) {
            refused = e;
        }
        waited = close.elapsed();
    }));
    Hang hang(display::platform::Call::Close); // goes first: a thread still in it can end
    thread->start();
    QVERIFY(hang.entered());
    thread->wait();
    QVERIFY(refused);
    QCOMPARE(refused->fault(), SerialFault::Stopped);
    QVERIFY2(waited >= display::kAnswerMs,
             qPrintable(QStringLiteral("the close was waited for %1 ms").arg(waited)));
}

void TestSerial::lockedNumbersPassedOver_data()
{
    QTest::addColumn<bool>("all");
    QTest::newRow("the next eight locked") << false;
    QTest::newRow("every number locked") << true;
}

// Root's stale lock files, which an ordinary user cannot remove, on the
// numbers a new pseudo-terminal would get: the line is served on another
// number that the user's sender opens, or, with every number named, it is
// refused, said why. In a mount namespace, with a /run/lock of its own.
void TestSerial::lockedNumbersPassedOver()
{
    QFETCH(bool, all);
    if (::geteuid() != 0)
        QFAIL("needs root: a /run/lock of its own, and lock files another user cannot remove");
    const ChildResult r = runAs(0, 0, {0}, [&]() -> QByteArray {
        if (::unshare(CLONE_NEWNS) != 0 ||
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("tmpfs", "/run/lock", "tmpfs", MS_NOSUID | MS_NODEV, "mode=1777") != 0)
            return "no /run/lock of its own: " + QByteArray(::strerror(errno));
        const auto number = [](const QString &device) { return device.section(u'/', -1).toInt(); };
        int next = 0;
        {
            PseudoTerminal probe;
            if (!probe.isValid())
                return "no pseudo-terminal: " + probe.error().toUtf8();
            next = number(probe.slavePath());
        }
        // A process that has ended names the files, as a crashed program's do.
        const pid_t gone = ::fork();
        if (gone == 0)
            ::_exit(0);
        ::waitpid(gone, nullptr, 0);
        QList<int> locked;
        for (int n = all ? 0 : next; n < next + (all ? 100 : 8); ++n) {
            QFile lock(QStringLiteral("/run/lock/LCK..pts_%1").arg(n));
            if (!lock.open(QIODevice::WriteOnly) ||
                lock.write(QByteArray::number(gone).rightJustified(10) + '\n') != 11)
                return "cannot write " + lock.fileName().toUtf8();
            locked.append(n);
        }
        if (!becomeUser(kNobody, kNogroup))
            return "cannot become nobody";
        PseudoTerminal line;
        if (all)
            return line.isValid() ? "served " + line.slavePath().toUtf8() : line.error().toUtf8();
        if (!line.isValid())
            return "refused: " + line.error().toUtf8();
        if (locked.contains(number(line.slavePath())))
            return "served " + line.slavePath().toUtf8() + ", which a lock file names";
        QSerialPort sender(line.slavePath());
        if (!sender.open(QIODevice::ReadWrite))
            return "the sender cannot open it: " + sender.errorString().toUtf8();
        return "ok";
    });
    QVERIFY2(r.ran, r.output.constData());
    QCOMPARE(QString::fromUtf8(r.output),
             all ? QStringLiteral("the last 64 pseudo-terminals offered are all named by lock "
                                  "files in /run/lock")
                 : QStringLiteral("ok"));
}

#include "tst_serial.moc"
