#include "display/mscomm.h"
#include "support.h"

#include <QDir>
#include <QFile>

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
    MSComm comm(QDir::tempPath());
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
    MSComm comm(QDir::tempPath());
    const auto fault = faultOf([&] { comm.setCommPort(number); });
    QCOMPARE(!fault.has_value(), accepted);
}

void TestSerial::bytesReachTheLine()
{
    PseudoTerminal line;
    SettingsFolder folder;
    QVERIFY(folder.map(3, line.slavePath()));
    MSComm comm(folder.path());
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
    PseudoTerminal line;
    SettingsFolder folder;
    QVERIFY(folder.map(1, line.slavePath()));
    MSComm comm(folder.path());
    for (int i = 0; i < 3; ++i)
        sendPass(comm, 1, QStringLiteral("9600,N,8,1"), QString::number(i));
    QCOMPARE(line.read(3), QByteArray("012"));
    QVERIFY(!lockFiles().contains(lockName(line.slavePath())));
}

void TestSerial::customSpeed()
{
    PseudoTerminal line;
    SettingsFolder folder;
    QVERIFY(folder.map(1, line.slavePath()));
    MSComm comm(folder.path());
    sendPass(comm, 1, QStringLiteral("120,N,8,1"), QStringLiteral("x"));
    QCOMPARE(line.read(1), QByteArray("x"));
}

void TestSerial::refusesWhatIsNoTerminal_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<SerialFault>("fault");
    QTest::newRow("regular file") << "file" << SerialFault::NotTerminal;
    QTest::newRow("folder") << "folder" << SerialFault::NotTerminal;
    QTest::newRow("nothing") << "missing" << SerialFault::NoDevice;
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
    const QString path = folder.path() + u'/' + name;
    const QByteArray content("keep me");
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

    MSComm comm(folder.path());
    comm.setCommPort(number);
    comm.setSettings(QStringLiteral("9600,N,8,1"));
    QCOMPARE(faultOf([&] { comm.setPortOpen(true); }), std::optional(fault));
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
    PseudoTerminal line;
    SettingsFolder folder;
    QVERIFY(folder.map(2, line.slavePath()));
    MSComm comm(folder.path());
    {
        PortHolder other(line.slavePath());
        QVERIFY(other.holding());
        comm.setCommPort(2);
        comm.setSettings(QStringLiteral("9600,N,8,1"));
        QCOMPARE(faultOf([&] { comm.setPortOpen(true); }), std::optional(SerialFault::Busy));
        QVERIFY(!comm.portOpen());
    }
    // Once the other program lets go, the port opens.
    comm.setCommPort(2);
    comm.setSettings(QStringLiteral("9600,N,8,1"));
    comm.setPortOpen(true);
    comm.setPortOpen(false);
}

void TestSerial::failedStepClosesThePort()
{
    PseudoTerminal line;
    SettingsFolder folder;
    QVERIFY(folder.map(1, line.slavePath()));
    MSComm comm(folder.path());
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
        MSComm comm(folder.path());
        comm.setCommPort(1);
        comm.setPortOpen(true);
    }
    MSComm again(folder.path());
    again.setCommPort(1);
    again.setPortOpen(true);
    QVERIFY(again.portOpen());
}

void TestSerial::hangUpWhileWriting()
{
    auto line = std::make_unique<PseudoTerminal>();
    SettingsFolder folder;
    QVERIFY(folder.map(1, line->slavePath()));
    MSComm comm(folder.path());
    comm.setCommPort(1);
    comm.setSettings(QStringLiteral("115200,N,8,1"));
    comm.setPortOpen(true);
    line.reset(); // the far side goes away while the port is open
    QElapsedTimer timer;
    timer.start();
    const auto fault = faultOf([&] { comm.setOutput(QString(64 * 1024, u'x')); });
    QVERIFY(fault.has_value());
    QCOMPARE(*fault, SerialFault::HangUp);
    QVERIFY(timer.elapsed() < 1000);
    QVERIFY(!comm.portOpen());
}

QTEST_GUILESS_MAIN(TestSerial)
#include "tst_serial.moc"
