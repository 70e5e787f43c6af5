// What happens when things go wrong at the worst moment: a crash during a
// save, a line that stalls, a port held by another program, a user without
// rights to the device.
#include "asuser.h"
#include "display/portscan.h"
#include "display/testrun.h"
#include "settings/ayarmodul.h"
#include "settings/codepage.h"
#include "settings/settingsfile.h"
#include "support.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>

#include <csignal>
#include <cstring>
#include <sched.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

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
    void killedAfterEachStepOfASave();
    void stalledLine_data();
    void stalledLine();
    void slowLineKeepsMoving();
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

// KAYDET stores port and speed in one replacement: a save ended after any
// of its system calls leaves the old pair or the new one, never a mixture.
void TestFaults::killedAfterEachStepOfASave()
{
    SettingsFolder folder;
    const QString file = folder.file();
    const QByteArray oldContent = "[ayar]\r\nteraziport=3\r\nterazihiz=9600\r\n";
    const QByteArray newContent = "[ayar]\r\nteraziport=5\r\nterazihiz=19200\r\n";
    QStringList steps;
    bool ranToTheEnd = false;
    for (int stopAfter = 1; !ranToTheEnd && stopAfter < 100; ++stopAfter) {
        {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            QCOMPARE(f.write(oldContent), oldContent.size());
        }
        int said[2];
        QVERIFY(::pipe(said) == 0);
        const pid_t saver = ::fork();
        if (saver == 0) {
            ::close(said[0]);
            int count = 0;
            ayarmodul::injectSaveStep([&](const char *step) {
                if (++count < stopAfter)
                    return;
                // Ended here as a kill would end it: no handler, no flush.
                [[maybe_unused]] const ssize_t n = ::write(said[1], step, ::strlen(step));
                ::_exit(0);
            });
            const bool ok = ayarmodul::storeValues(
                {{QStringLiteral("ayar"), QStringLiteral("teraziport"), QStringLiteral("5")},
                 {QStringLiteral("ayar"), QStringLiteral("terazihiz"), QStringLiteral("19200")}},
                file);
            ::_exit(ok ? 10 : 11);
        }
        ::close(said[1]);
        QByteArray step;
        char buffer[64];
        for (ssize_t n; (n = ::read(said[0], buffer, sizeof buffer)) > 0;)
            step.append(buffer, n);
        ::close(said[0]);
        int status = 0;
        QCOMPARE(::waitpid(saver, &status, 0), saver);
        QVERIFY(WIFEXITED(status));
        const QByteArray now = readBytes(file);
        if (WEXITSTATUS(status) == 10) {
            ranToTheEnd = true;
            QCOMPARE(now, newContent);
            break;
        }
        QCOMPARE(WEXITSTATUS(status), 0);
        steps.append(QString::fromLatin1(step));
        QVERIFY2(now == oldContent || now == newContent,
                 qPrintable(QStringLiteral("ended after %1 (%2): %3")
                                .arg(stopAfter)
                                .arg(QString::fromLatin1(step), QString::fromLatin1(now))));
        // Until the rename the old pair stands; from it on, the new one.
        QCOMPARE(now, steps.contains(u"rename") ? newContent : oldContent);
    }
    QVERIFY(ranToTheEnd);
    QVERIFY2(steps.contains(u"write") && steps.contains(u"rename"), qPrintable(steps.join(u' ')));
}

void TestFaults::stalledLine_data()
{
    QTest::addColumn<int>("speed");
    QTest::addColumn<int>("test");
    QTest::addColumn<int>("length"); // of toplam2
    // Each message needs several seconds on the wire at its speed.
    QTest::newRow("test 6 at 120 baud") << 120 << 6 << 6;
    QTest::newRow("30 KB at 9600 baud") << 9600 << 4 << 30 * 1024;
    QTest::newRow("200 KB at 115200 baud") << 115200 << 4 << 200 * 1024;
}

void TestFaults::stalledLine()
{
    QFETCH(int, speed);
    QFETCH(int, test);
    QFETCH(int, length);
    LineFixture fixture(1, QString::number(speed));
    auto &[line, folder, comm] = fixture;
    line.stopOutput(true); // the line takes no byte from the start
    SampleTexts texts;
    texts.toplam2 = QString(length, u'8');
    qint64 bytes = 0;
    for (const QString &w : layoutWrites(test, texts))
        bytes += w.size();
    const qint64 wireMs = bytes * 10 * 1000 / speed;
    QElapsedTimer timer;
    timer.start();
    const RunResult r = runTest(test, texts, comm, folder.path());
    const qint64 took = timer.elapsed();
    QVERIFY(!r.done);
    QCOMPARE(r.fault, std::optional(SerialFault::Stalled));
    // Found a second after the line stopped, not after the message's wire time.
    QVERIFY2(took >= 1000 && took < wireMs, qPrintable(QStringLiteral("%1 ms").arg(took)));
    QVERIFY(!comm.portOpen());
    QVERIFY(!lockFiles().contains(lockName(line.slavePath())));

    // Once the line moves again, the same control works on it.
    line.stopOutput(false);
    line.rest();
    QVERIFY(runTest(4, SampleTexts{}, comm, folder.path()).done);
    QCOMPARE(line.read(10), QByteArray::fromHex("1B51413132332E39350D"));
}

void TestFaults::slowLineKeepsMoving()
{
    // A far side that keeps taking bytes, a little at a time, for far longer
    // than the message's wire time: the run waits as long as it moves.
    LineFixture fixture(1, QStringLiteral("1000000"));
    auto &[line, folder, comm] = fixture;
    SampleTexts texts;
    texts.toplam2 = QString(100 * 1024, u'5');
    const qint64 total = texts.toplam2.size() + 4;
    int report[2];
    QVERIFY(::pipe(report) == 0);
    const pid_t reader = ::fork();
    if (reader == 0) {
        ::close(report[0]);
        qint64 got = 0;
        char buf[2048];
        while (got < total) {
            const timespec pause{0, 100'000'000};
            ::nanosleep(&pause, nullptr);
            const ssize_t n = ::read(line.masterFd(), buf, sizeof buf);
            if (n > 0)
                got += n;
        }
        const char done = 'y';
        ::_exit(::write(report[1], &done, 1) == 1 ? 0 : 1);
    }
    ::close(report[1]);
    const RunResult r = runTest(4, texts, comm, folder.path());
    char done = 'n';
    QVERIFY(::read(report[0], &done, 1) == 1);
    ::close(report[0]);
    ::waitpid(reader, nullptr, 0);
    QVERIFY2(r.done, qPrintable(r.cause));
    QCOMPARE(done, 'y');
}

void TestFaults::busyPortLeftOutOfScan()
{
    PseudoTerminal two;
    PseudoTerminal three;
    SettingsFolder folder;
    QVERIFY(folder.mapScan({{2, two.slavePath()}, {3, three.slavePath()}}));
    MSComm comm(display::portsFrom(folder.path()));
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
    LineFixture fixture(1, QStringLiteral("9600"));
    auto &[line, folder, comm] = fixture;
    QVERIFY(::chmod(QFile::encodeName(line.slavePath()).constData(), 0600) == 0);
    // As a user outside the device's group.
    const ChildResult r = runAsNobody([&] {
        const RunResult run = runTest(4, SampleTexts{}, comm, folder.path());
        return run.done ? QByteArray("done")
                        : QByteArray::number(run.fault ? int(*run.fault) : -1) + ' ' +
                              run.operatorCause.toUtf8();
    });
    QVERIFY(r.ran);
    QCOMPARE(QString::fromUtf8(r.output), QString::number(int(SerialFault::PermissionDenied)) +
                                              QStringLiteral(" İZİN YOK (dialout grubu)"));
    QCOMPARE(line.rest(), QByteArray());
}

QTEST_GUILESS_MAIN(TestFaults)
#include "tst_faults.moc"
