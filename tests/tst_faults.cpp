// What happens when things go wrong at the worst moment: a crash during a
// save, a line that stalls, a port held by another program, a user without
// rights to the device.
#include "asuser.h"
#include "display/portscan.h"
#include "display/testrun.h"
#include "settings/codepage.h"
#include "support.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>

#include <csignal>
#include <sched.h>
#include <sys/stat.h>

using namespace display;

namespace {

QByteArray readBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

} // namespace

class TestFaults : public QObject {
    Q_OBJECT
private slots:
    void crashDuringSave();
    void stalledLine();
    void busyPortLeftOutOfScan();
    void unreadableDevice();
};

void TestFaults::crashDuringSave()
{
    SettingsFolder folder;
    const QString file = folder.file();
    const QByteArray head = "; written by hand\r\n[ekran]\r\nmodel = led8\r\n\r\n[ayar]\r\n";
    const QByteArray tail = "terazihiz=9600\r\n\r\n[portlar]\r\ncom1=/dev/ttyUSB0\r\n";
    const QByteArray oldContent = head + "teraziport=3\r\n" + tail;
    const QByteArray newContent = head + "teraziport=10\r\n" + tail;
    {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(oldContent);
    }
    // The saver saves only when told and reports each finished save, so every
    // kill lands at a known step: after a save (the state is known), or just
    // after the order for the next one (mid-save: old or new, never a mix).
    QRandomGenerator rng(2026);
    int sawOld = 0;
    int sawNew = 0;
    for (int i = 0; i < 300; ++i) {
        int order[2];
        int report[2];
        QVERIFY(::pipe(order) == 0 && ::pipe(report) == 0);
        const pid_t saver = ::fork();
        if (saver == 0) {
            ::close(order[1]);
            ::close(report[0]);
            char c;
            while (::read(order[0], &c, 1) == 1) {
                ayarmodul::ayaryaz(QStringLiteral("ayar"), QStringLiteral("teraziport"),
                                   c == 'n' ? QStringLiteral("10") : QStringLiteral("3"), file);
                if (::write(report[1], "d", 1) != 1)
                    break;
            }
            ::_exit(0);
        }
        ::close(order[0]);
        ::close(report[1]);
        auto tell = [&](char c) { return ::write(order[1], &c, 1) == 1; };
        auto done = [&] {
            char c;
            return ::read(report[0], &c, 1) == 1;
        };
        const int step = i % 3;
        bool ok = tell('n') && done(); // the new content is on disk
        if (ok && step >= 1)
            ok = tell('o'); // step 1: killed while saving the old content again
        if (ok && step == 2)
            ok = done(); // step 2: killed after that save: the old content
        if (ok && step == 1) {
            for (quint32 n = rng.bounded(0u, 20u); n > 0; --n)
                ::sched_yield(); // vary where in the save the kill falls
        }
        ::kill(saver, SIGKILL);
        ::waitpid(saver, nullptr, 0);
        ::close(order[1]);
        ::close(report[0]);
        QVERIFY(ok);
        const QByteArray now = readBytes(file);
        if (now == oldContent)
            ++sawOld;
        else if (now == newContent)
            ++sawNew;
        else
            QFAIL(qPrintable(
                QStringLiteral("kill %1 left: %2").arg(i).arg(QString::fromLatin1(now))));
        if (step == 0)
            QCOMPARE(now, newContent);
        if (step == 2)
            QCOMPARE(now, oldContent);
    }
    QVERIFY(sawOld > 0);
    QVERIFY(sawNew > 0);
}

void TestFaults::stalledLine()
{
    PseudoTerminal line; // whose master never reads
    SettingsFolder folder;
    QVERIFY(folder.use(1, line.slavePath(), QStringLiteral("115200")));
    MSComm comm(folder.path());
    SampleTexts big;
    big.toplam2 = QString(30 * 1024, u'8');
    // The bound is the wire time of the bytes plus a second.
    const qint64 boundMs = (big.toplam2.size() + 4) * 10 * 1000 / 115200 + 1000;
    QElapsedTimer timer;
    timer.start();
    const RunResult r = runTest(4, big, comm, folder.path());
    const qint64 took = timer.elapsed();
    QVERIFY(!r.done);
    QCOMPARE(r.fault, std::optional(SerialFault::Stalled));
    QVERIFY2(took >= boundMs - 50 && took < boundMs + 500, qPrintable(QString::number(took)));
    QVERIFY(!comm.portOpen());
    QVERIFY(!lockFiles().contains(lockName(line.slavePath())));

    // Once the far side reads again, the same control works on the same line.
    line.readAll(50);
    QVERIFY(runTest(4, SampleTexts{}, comm, folder.path()).done);
    QCOMPARE(line.read(10), QByteArray::fromHex("1B51413132332E39350D"));
}

void TestFaults::busyPortLeftOutOfScan()
{
    PseudoTerminal two;
    PseudoTerminal three;
    SettingsFolder folder;
    QVERIFY(folder.mapScan({{2, two.slavePath()}, {3, three.slavePath()}}));
    MSComm comm(folder.path());
    {
        PortHolder other(three.slavePath());
        QVERIFY(other.holding());
        QCOMPARE(scanPorts(comm, QStringLiteral("9600")), QList<int>{2});
    }
    QCOMPARE(scanPorts(comm, QStringLiteral("9600")), (QList<int>{2, 3}));
    QVERIFY(!lockFiles().contains(lockName(two.slavePath())));
    QVERIFY(!lockFiles().contains(lockName(three.slavePath())));
}

void TestFaults::unreadableDevice()
{
    PseudoTerminal line;
    SettingsFolder folder;
    QVERIFY(folder.use(1, line.slavePath()));
    QVERIFY(::chmod(QFile::encodeName(line.slavePath()).constData(), 0600) == 0);
    // As a user outside the device's group.
    const ChildResult r = runAsNobody([&] {
        MSComm comm(folder.path());
        const RunResult run = runTest(4, SampleTexts{}, comm, folder.path());
        return run.done ? QByteArray("done") : QByteArray::number(run.fault ? int(*run.fault) : -1);
    });
    QVERIFY(r.ran);
    QCOMPARE(r.output, QByteArray::number(int(SerialFault::PermissionDenied)));
    QCOMPARE(line.readAll(20), QByteArray());
}

QTEST_GUILESS_MAIN(TestFaults)
#include "tst_faults.moc"
