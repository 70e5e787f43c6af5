#include "display/mscomm.h"
#include "display/serialplatform.h"
#include "hang.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTest>

#include <windows.h>

using display::SerialFault;

// The serial control's causes in Windows words, through Windows' own COM
// ports: run under Wine by tests/windows/run-under-wine.py, which points the
// ports named in MUSTERIEKRANI_WINE_PORTS at pseudo-terminals, one of them
// held (flow stopped), and one at nothing. The far end of the "pulled" port
// is closed when the test asks for it in MUSTERIEKRANI_WINE_HANDSHAKE: it
// makes the file "pull" there and waits for "pulled".
class TestSerialWin : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void causes_data();
    void causes();
    void closeThatNeverReturns();

private:
    QMap<QString, int> ports_;
};

namespace {

// Resets the injected open error however the test ends.
struct Injected {
    explicit Injected(unsigned long code) { display::platform::injectOpenError(code); }
    ~Injected() { display::platform::injectOpenError(0); }
    Injected(const Injected &) = delete;
    Injected &operator=(const Injected &) = delete;
};

} // namespace

void TestSerialWin::initTestCase()
{
    // "free=12 held=13 missing=14"
    const QString ports = qEnvironmentVariable("MUSTERIEKRANI_WINE_PORTS");
    for (const QString &pair : ports.split(u' ', Qt::SkipEmptyParts))
        ports_.insert(pair.section(u'=', 0, 0), pair.section(u'=', 1).toInt());
    for (const char *role : {"free", "held", "missing", "pulled"}) {
        if (ports_.value(QString::fromLatin1(role)) < 1)
            QFAIL(qPrintable(QStringLiteral("no %1 port in MUSTERIEKRANI_WINE_PORTS (\"%2\"): run "
                                            "this under tests/windows/run-under-wine.py")
                                 .arg(QString::fromLatin1(role), ports)));
    }
}

void TestSerialWin::causes_data()
{
    QTest::addColumn<QString>("role");
    QTest::addColumn<unsigned long>("injected");
    QTest::addColumn<int>("fault"); // -1: none
    QTest::addColumn<QString>("cause");
    QTest::addColumn<bool>("pull"); // the far end goes away after the first write

    QTest::newRow("free line") << "free" << 0ul << -1 << QString() << false;
    QTest::newRow("no such port") << "missing" << 0ul << int(SerialFault::NoDevice)
                                  << QStringLiteral("no such port") << false;
    // What Windows answers when another program has the port open.
    QTest::newRow("in use") << "free" << static_cast<unsigned long>(ERROR_ACCESS_DENIED)
                            << int(SerialFault::Busy) << QStringLiteral("in use by another program")
                            << false;
    QTest::newRow("stall") << "held" << 0ul << int(SerialFault::Stalled)
                           << QStringLiteral("the line took no byte for 1 second") << false;
    QTest::newRow("pulled adapter")
        << "pulled" << 0ul << int(SerialFault::HangUp)
        << QStringLiteral("the port went away (adapter pulled out?)") << true;
}

void TestSerialWin::causes()
{
    QFETCH(QString, role);
    QFETCH(unsigned long, injected);
    QFETCH(int, fault);
    QFETCH(QString, cause);
    QFETCH(bool, pull);
    const int port = ports_.value(role);
    Injected injection(injected);
    display::MSComm comm([](int n) { return display::platform::systemDevice(n); });
    QElapsedTimer clock;
    clock.start();
    try {
        comm.setCommPort(port);
        comm.setSettings(QStringLiteral("9600,N,8,1"));
        comm.setPortOpen(true);
        comm.setOutput(QStringLiteral("\x1bQA123.95\r"));
        if (pull) {
            const QString handshake = qEnvironmentVariable("MUSTERIEKRANI_WINE_HANDSHAKE");
            QFile request(handshake + QStringLiteral("/pull"));
            QVERIFY2(request.open(QIODevice::WriteOnly), qPrintable(handshake));
            request.close();
            QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(handshake + QStringLiteral("/pulled")), 60000);
            clock.restart();
            comm.setOutput(QStringLiteral("\x1bQA123.95\r"));
        }
        comm.setPortOpen(false);
        QCOMPARE(-1, fault);
    } catch (const display::SerialError &e) {
        const qint64 took = clock.elapsed();
        QCOMPARE(int(e.fault()), fault);
        // The COM name once, then the cause in Windows words.
        QCOMPARE(e.message(), QStringLiteral("COM%1: %2").arg(port).arg(cause));
        QVERIFY(!e.message().contains(u"dialout"));
        QVERIFY(!comm.portOpen());
        // A stall is told about a second after the line stopped, not later.
        if (e.fault() == SerialFault::Stalled)
            QVERIFY2(took >= 1000 && took < 2500, qPrintable(QString::number(took)));
    }
}

// The port's last close is the program's own and has a bound, as on Linux: a
// driver that never returns from it does not hold the operation.
void TestSerialWin::closeThatNeverReturns()
{
    const int port = ports_.value(QStringLiteral("free"));
    display::MSComm comm([](int n) { return display::platform::systemDevice(n); });
    comm.setCommPort(port);
    comm.setSettings(QStringLiteral("9600,N,8,1"));
    comm.setPortOpen(true);
    comm.setOutput(QStringLiteral("\x1bQA123.95\r"));
    const Hang hang(display::platform::Call::Close);
    QElapsedTimer clock;
    clock.start();
    try {
        comm.setPortOpen(false);
        QFAIL("the close returned: the port's own close was the last one, with no bound");
    } catch (const display::SerialError &e) {
        QVERIFY2(clock.elapsed() >= display::kAnswerMs, "the close was given up early");
        QCOMPARE(e.cause(), display::Cause::CloseNotAnswering);
        QCOMPARE(e.message(), QStringLiteral("COM%1: the port did not answer a close for 3 "
                                             "seconds; it stays in use until the system lets it go")
                                  .arg(port));
    }
    QVERIFY(!comm.portOpen());
}

QTEST_GUILESS_MAIN(TestSerialWin)
#include "tst_serialwin.moc"
