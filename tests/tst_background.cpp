// Line operations run beside the windows: a test run, a scan and a find try
// held half-way (at a gate in the line's drain or open) while the test checks
// that the window still answers, shows what it does, refuses a second press
// and stops after the current port; closing a window half-way leaves no
// lock and no thread.
#include "display/finder.h"
#include "display/layouts.h"
#include "display/lineworker.h"
#include "hookedline.h"
#include "screenhelper.h"
#include "screens/anamenu.h"
#include "screens/komutsetleri.h"
#include "screens/yazitipleri.h"
#include "settings/codepage.h"
#include "support.h"
#include "widgetsupport.h"

#include <QComboBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

namespace {

const QString kRefused = QStringLiteral("BİR PORT İŞLEMİ SÜRÜYOR; BİTMESİNİ BEKLEYİN.");

QPushButton *button(QWidget *w, const char *name)
{
    auto *b = w->findChild<QPushButton *>(QString::fromLatin1(name));
    if (!b)
        qFatal("no button %s", name);
    return b;
}

QByteArray bytesOf(const QStringList &writes)
{
    QByteArray all;
    for (const QString &w : writes)
        all += codepage::encode(w);
    return all;
}

// A 10 ms timer on the window's thread that counts the times it fired while
// the operation waited at the gate: none if the window's thread is the one
// waiting.
class Ticker {
public:
    explicit Ticker(const Gate &gate)
    {
        QObject::connect(&timer_, &QTimer::timeout, [this, &gate] {
            if (gate.holding())
                ++whileHeld;
        });
        timer_.start(10);
    }
    int whileHeld = 0;

private:
    QTimer timer_;
};

bool waitUntilIdle()
{
    return QTest::qWaitFor([] { return !display::LineWorker::anyBusy(); }, 60000);
}

} // namespace

class TestBackground : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { screens::loadFonts(); }
    void testRun();
    void scan();
    void findTry();
    void closingHalfWay_data();
    void closingHalfWay();
};

// Test 6 at 300 baud, its drain held as a slow wire holds it.
void TestBackground::testRun()
{
    SettingsFolder folder;
    PseudoTerminal line;
    QVERIFY(folder.use(5, line.slavePath(), QStringLiteral("300")));
    LineHooks hooks;
    Gate gate;
    hooks.drain = [&gate](qint64, qint32) { gate.pass(); };
    HookedLines hooked(hooks);
    screens::Anamenu w(folder.path());
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QPushButton *six = button(&w, "musteriekrani7");
    auto *status = w.findChild<QLabel *>(QStringLiteral("durum"));

    Ticker ticker(gate);
    QTest::mouseClick(six, Qt::LeftButton);
    QVERIFY(QTest::qWaitFor([&] { return ticker.whileHeld >= 3; }, 30000));
    QVERIFY(six->isDown());
    QCOMPARE(w.cursor().shape(), Qt::BusyCursor);
    QCOMPARE(status->text(), QStringLiteral("8 Lİ EKRANI 6 GÖNDERİLİYOR..."));
    // Another test meanwhile is refused where it can be seen, and sends nothing.
    QTest::mouseClick(button(&w, "musteriekrani5"), Qt::LeftButton);
    QCOMPARE(status->text(), kRefused);
    QVERIFY(six->isDown());
    QVERIFY(gate.holding());

    gate.open();
    const QList<SeenMessage> seen = answerMessages([] {});
    QCOMPARE(seen.size(), 0);
    const QByteArray expected = bytesOf(display::layoutWrites(6, display::SampleTexts{}));
    QCOMPARE(line.rest(), expected);
    QVERIFY(!six->isDown());
    QCOMPARE(status->text(), QString());
    QCOMPARE(w.cursor().shape(), Qt::ArrowCursor);
}

// Ports 2, 3 and 5 are there; the open of port 3 is held. The stop button
// ends the scan where it is: port 3, never found open, is not listed, and
// port 5 is never opened.
void TestBackground::scan()
{
    SettingsFolder folder;
    PseudoTerminal two;
    PseudoTerminal three;
    PseudoTerminal five;
    QVERIFY(folder.mapScan({{2, two.slavePath()}, {3, three.slavePath()}, {5, five.slavePath()}}));
    QVERIFY(folder.store(QStringLiteral("7"), QStringLiteral("9600")));
    LineHooks hooks;
    Gate gate;
    hooks.open = [&](const QString &device) {
        if (device == three.slavePath())
            gate.pass();
    };
    HookedLines hooked(hooks);
    Screen s(folder.path());
    QVERIFY(QTest::qWaitForWindowExposed(s.w));
    auto *bar = s.w->findChild<QProgressBar *>(QStringLiteral("ProgressBar1"));
    auto *status = s.w->findChild<QLabel *>(QStringLiteral("durum"));

    Ticker ticker(gate);
    QTest::mouseClick(s.button("Command2"), Qt::LeftButton);
    QVERIFY(QTest::qWaitFor([&] { return ticker.whileHeld >= 3; }, 30000));
    QCOMPARE(bar->text(), QStringLiteral("COM3 DENENİYOR..."));
    QCOMPARE(bar->value(), 2);
    QCOMPARE(bar->maximum(), 10);
    QCOMPARE(s.portEntries(), QStringList{"2"});
    QVERIFY(s.button("Command2")->isDown());
    QVERIFY(s.button("Command3")->isEnabled());
    QTest::mouseClick(s.button("Command2"), Qt::LeftButton); // a second scan
    QCOMPARE(status->text(), kRefused);
    QVERIFY(gate.holding());

    QTest::mouseClick(s.button("Command3"), Qt::LeftButton); // DURDUR
    gate.open();
    const QList<SeenMessage> seen = answerMessages([] {});
    QCOMPARE(seen.size(), 1);
    QCOMPARE(seen[0].text, QStringLiteral("ARAMA BİTTİ LİSTEDEN MEVCUT COMPORTLARI SEÇİN"));
    QCOMPARE(s.portEntries(), QStringList{"2"});
    QCOMPARE(s.ports->currentText(), QStringLiteral("2"));
    QCOMPARE(s.w->focusWidget(), s.ports);
    // The ports probed before the stop that the list leaves out are named.
    QCOMPARE(status->text(), QStringLiteral("TARAMA DURDURULDU.\nAÇILAMAYAN: COM1: YOK"));
    QCOMPARE(bar->value(), 0); // nothing left that looks half done
    QVERIFY(!hooks.opened().contains(five.slavePath()));
    QVERIFY(!s.button("Command2")->isDown());
    QVERIFY(!s.button("Command3")->isEnabled());
}

// A find over port 1, whose open is held, and port 2. DURDUR ends the search
// where it is: port 1's try never goes out, port 2 is never opened.
void TestBackground::findTry()
{
    SettingsFolder folder;
    PseudoTerminal one;
    PseudoTerminal two;
    QVERIFY(folder.mapScan({{1, one.slavePath()}, {2, two.slavePath()}}));
    QVERIFY(folder.store(QStringLiteral("7"), QStringLiteral("1200")));
    LineHooks hooks;
    Gate gate;
    hooks.open = [&](const QString &device) {
        if (device == one.slavePath())
            gate.pass();
    };
    HookedLines hooked(hooks);
    screens::KomutSetleri w(
        folder.path(), [] { return display::SampleTexts{}; }, [] {});
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    auto *sets = w.findChild<QComboBox *>(QStringLiteral("setler"));
    sets->setCurrentIndex(sets->findData(QStringLiteral("cd5220")));
    auto *bar = w.findChild<QProgressBar *>(QStringLiteral("ProgressBar1"));
    auto *status = w.findChild<QLabel *>(QStringLiteral("durum"));

    Ticker ticker(gate);
    QTest::mouseClick(button(&w, "Command1"), Qt::LeftButton);
    QVERIFY(QTest::qWaitFor([&] { return ticker.whileHeld >= 3; }, 30000));
    QCOMPARE(bar->text(), QStringLiteral("COM1, 2400 BAUD DENENİYOR..."));
    QCOMPARE(bar->maximum(), 30);
    QCOMPARE(status->text(), QStringLiteral("COM1, 2400 BAUD DENENİYOR..."));
    QVERIFY(button(&w, "Command1")->isDown());
    QCOMPARE(button(&w, "Command4")->text(), QStringLiteral("DURDUR"));
    QVERIFY(button(&w, "Command4")->isEnabled());
    QVERIFY(!button(&w, "Command2")->isEnabled());
    QTest::mouseClick(button(&w, "testdugmesi(0)"), Qt::LeftButton); // a test meanwhile
    QCOMPARE(status->text(), kRefused);
    QVERIFY(gate.holding());

    QTest::mouseClick(button(&w, "Command4"), Qt::LeftButton); // DURDUR
    gate.open();
    QVERIFY(waitUntilIdle());
    QCOMPARE(status->text(), QStringLiteral("ARAMA DURDURULDU."));
    QCOMPARE(one.rest(), QByteArray());
    QVERIFY(!hooks.opened().contains(two.slavePath()));
    QVERIFY(!button(&w, "Command1")->isDown());
    QVERIFY(!button(&w, "Command3")->isEnabled());
}

void TestBackground::closingHalfWay_data()
{
    QTest::addColumn<QString>("operation");
    QTest::newRow("test run, main window ends") << "run";
    QTest::newRow("scan, settings window closed") << "scan";
    QTest::newRow("find try, command-set window closed") << "find";
}

// The window goes while its operation is held with the port open (the run,
// at its drain) or opening (scan, find): the port is closed, its lock gone,
// the thread ended, and nothing is told afterwards.
void TestBackground::closingHalfWay()
{
    QFETCH(QString, operation);
    SettingsFolder folder;
    PseudoTerminal line;
    QVERIFY(folder.mapScan({{1, line.slavePath()}}));
    QVERIFY(folder.store(QStringLiteral("1"), QStringLiteral("9600")));
    LineHooks hooks;
    Gate gate;
    if (operation == u"run")
        hooks.drain = [&gate](qint64, qint32) { gate.pass(); };
    else
        hooks.open = [&gate](const QString &) { gate.pass(); };
    HookedLines hooked(hooks);
    const QString lock = lockName(line.slavePath());

    QPointer<QWidget> w;
    const char *start = nullptr;
    if (operation == u"run") {
        w = new screens::Anamenu(folder.path());
        start = "musteriekrani5";
    } else if (operation == u"scan") {
        w = new screens::MusteriEkranAyar(folder.path());
        start = "Command2";
    } else {
        w = new screens::KomutSetleri(
            folder.path(), [] { return display::SampleTexts{}; }, [] {});
        w->setAttribute(Qt::WA_DeleteOnClose);
        start = "Command1";
    }
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    QList<SeenMessage> seen = answerMessages([&] {
        QTest::mouseClick(button(w, start), Qt::LeftButton);
        QVERIFY(QTest::qWaitFor([&] { return gate.entered() == 1; }, 30000));
        QVERIFY(gate.thread() != thisThread());
        if (operation == u"run") {
            QVERIFY(lockFiles().contains(lock)); // held open
            delete w.data();                     // as the program's end does
        } else {
            QTest::mouseClick(button(w, "vkCommand1"), Qt::LeftButton); // KAPAT
            QTRY_VERIFY(w.isNull());
        }
    });
    QVERIFY(w.isNull());
    QCOMPARE(seen.size(), 0);
    QVERIFY(!display::LineWorker::anyBusy());
    // The worker was joined; its task leaves /proc a moment after the join
    // returns, so wait for it to go rather than look once.
    QTRY_VERIFY_WITH_TIMEOUT(!threadRuns(gate.thread()), 30000);
    QVERIFY(!lockFiles().contains(lock));
    // The line is free for another program.
    PortHolder other(line.slavePath());
    QVERIFY(other.holding());
}

QTEST_MAIN(TestBackground)
#include "tst_background.moc"
