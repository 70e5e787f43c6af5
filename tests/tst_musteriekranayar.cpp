#include "display/messages.h"
#include "display/testrun.h"
#include "hookedline.h"
#include "screenhelper.h"
#include "screens/musteriekranayar.h"
#include "screens/yazitipleri.h"
#include "smalldisk.h"
#include "support.h"
#include "widgetsupport.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>

using screens::MusteriEkranAyar;

namespace {

// What stands at each port number.
using PortKinds = QMap<int, QString>;

QByteArray readBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TestMusteriEkranAyar : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void load_data();
    void load();
    void scanFindsPorts2And10();
    void scanWithNoSpeedStored();
    void scanNamesPortsItDidNotList_data();
    void scanNamesPortsItDidNotList();
    void scanUsesChosenSpeedAndSendsNothing();
    void saveWritesBothAndCloses();
    void saveWithNoPortKeepsTheStoredOne_data();
    void saveWithNoPortKeepsTheStoredOne();
    void saveThatCannotWriteKeepsScreenOpen_data();
    void saveThatCannotWriteKeepsScreenOpen();
    void closeDoesNotSave();
    void showsChangesMadeElsewhere_data();
    void showsChangesMadeElsewhere();
    void saveNeverWritesOverAnUnseenChange();
    void portToolTips();
};

void TestMusteriEkranAyar::initTestCase()
{
    screens::loadFonts();
}

void TestMusteriEkranAyar::load_data()
{
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("speed");
    QTest::addColumn<int>("portIndex");
    QTest::addColumn<int>("speedIndex");
    QTest::newRow("stored values") << "3"
                                   << "19200" << 2 << 4;
    QTest::newRow("port above 10") << "36"
                                   << "120" << 35 << 0;
    // No speed to show: 9600, so that a scan never runs at none.
    QTest::newRow("nothing stored") << "-"
                                    << "-" << -1 << 3;
    QTest::newRow("values that are no entries") << "40"
                                                << "1200" << -1 << 3;
}

void TestMusteriEkranAyar::load()
{
    QFETCH(QString, port);
    QFETCH(QString, speed);
    QFETCH(int, portIndex);
    QFETCH(int, speedIndex);
    SettingsFolder folder;
    if (port != u"-")
        QVERIFY(folder.store(port, speed));
    Screen s(folder.path());
    QCOMPARE(s.ports->currentIndex(), portIndex);
    QCOMPARE(s.speeds->currentIndex(), speedIndex);
}

void TestMusteriEkranAyar::scanFindsPorts2And10()
{
    PseudoTerminal two;
    PseudoTerminal ten;
    SettingsFolder folder;
    QVERIFY(folder.mapScan({{2, two.slavePath()}, {10, ten.slavePath()}}));
    QVERIFY(folder.store(QStringLiteral("7"), QStringLiteral("9600")));
    Screen s(folder.path());
    QVERIFY(QTest::qWaitForWindowActive(s.w));
    for (int round = 0; round < 2; ++round) { // a second scan lists each port once
        const QList<SeenMessage> seen = answerMessages([&] { s.button("Command2")->click(); });
        QCOMPARE(seen.size(), 1);
        QCOMPARE(seen[0].text, QStringLiteral("ARAMA BİTTİ LİSTEDEN MEVCUT COMPORTLARI SEÇİN"));
        QCOMPARE(seen[0].title, QStringLiteral("TEST PROGRAMI"));
        QCOMPARE(seen[0].icon, QMessageBox::NoIcon);
        QCOMPARE(s.portEntries(), (QStringList{"2", "10"}));
        QCOMPARE(s.ports->currentText(), QStringLiteral("2"));
        QCOMPARE(s.w->focusWidget(), s.ports);
    }
    QCOMPARE(s.w->findChild<QLabel *>(QStringLiteral("port"))->text(), QStringLiteral("10"));
    // The ports the settings file maps to where nothing is are named.
    QCOMPARE(s.w->findChild<QLabel *>(QStringLiteral("durum"))->text(),
             QStringLiteral("AÇILAMAYAN: COM1, COM3, COM4, COM5, COM6, COM7, COM8, COM9: YOK"));
}

void TestMusteriEkranAyar::scanNamesPortsItDidNotList_data()
{
    // What stands at each port the settings file maps; the others map to
    // paths where nothing is.
    QTest::addColumn<PortKinds>("at");
    QTest::addColumn<QStringList>("listed");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("status"); // %1: the holder's process
    const QString found = QStringLiteral("ARAMA BİTTİ LİSTEDEN MEVCUT COMPORTLARI SEÇİN");
    QTest::newRow("an unplugged adapter and the null device")
        << PortKinds{{3, "line"}, {5, "/dev/null"}} << QStringList{"3"} << found
        << "AÇILAMAYAN: COM1, COM2, COM4, COM6, COM7, COM8, COM9, COM10: YOK; COM5: SERİ PORT "
           "DEĞİL";
    QTest::newRow("in use, the console, no permission")
        << PortKinds{{1, "console"}, {2, "held"}, {4, "line"}, {6, "refused"}} << QStringList{"4"}
        << found
        << "AÇILAMAYAN: COM1: SİSTEM KONSOLU, AÇILMAZ; COM2: BAŞKA BİR PROGRAM KULLANIYOR "
           "(süreç %1); COM3, COM5, COM7, COM8, COM9, COM10: YOK; COM6: İZİN YOK (dialout grubu)";
    QTest::newRow("nothing found: why")
        << PortKinds{{2, "held"}, {9, "/dev/null"}} << QStringList{} << "HİÇBİR PORT BULUNAMADI"
        << "AÇILAMAYAN: COM1, COM3, COM4, COM5, COM6, COM7, COM8, COM10: YOK; COM2: BAŞKA BİR "
           "PROGRAM KULLANIYOR (süreç %1); COM9: SERİ PORT DEĞİL";
}

// After its message, the scan names each port the settings file maps that it
// did not list, with the cause; with none listed, the message says so.
void TestMusteriEkranAyar::scanNamesPortsItDidNotList()
{
    QFETCH(PortKinds, at);
    QFETCH(QStringList, listed);
    QFETCH(QString, message);
    QFETCH(QString, status);
    PseudoTerminal line;
    PseudoTerminal held;
    PseudoTerminal refused;
    LineHooks hooks;
    HookedLines hooked(hooks);
    std::optional<PortHolder> holder;
    QList<std::pair<int, QString>> present;
    for (const auto &[n, what] : at.asKeyValueRange()) {
        QString device = what;
        if (what == u"line") {
            device = line.slavePath();
        } else if (what == u"held") {
            device = held.slavePath();
            holder.emplace(device);
            QVERIFY(holder->holding());
            status = status.arg(holder->pid());
        } else if (what == u"console") {
            QString why;
            device = serialConsole(why);
            QVERIFY2(!device.isEmpty(), qPrintable(why));
        } else if (what == u"refused") {
            device = refused.slavePath();
            hooks.openAnswer = [device](const QString &opened) {
                return opened == device ? display::SerialLine::Result::PermissionDenied
                                        : display::SerialLine::Result::Ok;
            };
        }
        present.append(std::pair{n, device});
    }
    SettingsFolder folder;
    QVERIFY(folder.mapScan(present));
    Screen s(folder.path());
    QVERIFY(QTest::qWaitForWindowExposed(s.w));
    const QList<SeenMessage> seen =
        answerMessages([&] { QTest::mouseClick(s.button("Command2"), Qt::LeftButton); });
    QCOMPARE(seen.size(), 1);
    QCOMPARE(seen[0].text, message);
    QCOMPARE(s.portEntries(), listed);
    QCOMPARE(s.w->findChild<QLabel *>(QStringLiteral("durum"))->text(), status);
}

void TestMusteriEkranAyar::scanWithNoSpeedStored()
{
    PseudoTerminal one;
    SettingsFolder folder;
    QVERIFY(folder.map(1, one.slavePath()));
    Screen s(folder.path());
    QCOMPARE(s.speeds->currentText(), QStringLiteral("9600"));
    QCOMPARE(answerMessages([&] { s.button("Command2")->click(); }).size(), 1);
    QCOMPARE(s.portEntries(), QStringList{"1"});

    // Speed, scan, port, save: the order the read-me gives works from scratch.
    QCOMPARE(answerMessages([&] { s.button("Command1")->click(); }).size(), 1);
    QCOMPARE(
        ayarmodul::ayaroku(QStringLiteral("ayar"), QStringLiteral("teraziport"), folder.file()),
        QStringLiteral("1"));
    QCOMPARE(ayarmodul::ayaroku(QStringLiteral("ayar"), QStringLiteral("terazihiz"), folder.file()),
             QStringLiteral("9600"));
}

void TestMusteriEkranAyar::scanUsesChosenSpeedAndSendsNothing()
{
    PseudoTerminal one;
    SettingsFolder folder;
    QVERIFY(folder.mapScan({{1, one.slavePath()}}));
    LineHooks hooks;
    HookedLines hooked(hooks);
    Screen s(folder.path());
    s.speeds->setCurrentIndex(0); // chosen, not saved
    QCOMPARE(answerMessages([&] { s.button("Command2")->click(); }).size(), 1);
    QCOMPARE(s.portEntries(), QStringList{"1"});
    // Port 1 opened at the speed chosen (the others are not there).
    QCOMPARE(hooks.opened(), QStringList{one.slavePath()});
    QCOMPARE(hooks.speeds(), QList<qint32>{s.speeds->currentText().toInt()});
    QCOMPARE(s.speeds->currentText(), QStringLiteral("120"));
    QCOMPARE(one.rest(), QByteArray());
    QVERIFY(!QFile::exists(folder.file()) ||
            ayarmodul::ayaroku(QStringLiteral("ayar"), QStringLiteral("terazihiz"), folder.file())
                .isEmpty());
}

void TestMusteriEkranAyar::saveWritesBothAndCloses()
{
    SettingsFolder folder;
    Screen s(folder.path());
    s.ports->setCurrentIndex(0);
    s.speeds->setCurrentIndex(3);
    bool openDuringMessage = false;
    QList<SeenMessage> seen = answerMessages([&] {
        QTimer::singleShot(1, [&] { openDuringMessage = s.w && s.w->isVisible(); });
        s.button("Command1")->click();
    });
    QCOMPARE(seen.size(), 1);
    QCOMPARE(seen[0].text, QStringLiteral("Kayıt edildi. "));
    QCOMPARE(seen[0].title, QStringLiteral("TEST PROGRAMI"));
    QVERIFY(openDuringMessage);
    QCOMPARE(readBytes(folder.file()), QByteArray("[ayar]\r\nteraziport=1\r\nterazihiz=9600\r\n"));
    QTRY_VERIFY(s.w.isNull()); // closed and unloaded
}

void TestMusteriEkranAyar::saveWithNoPortKeepsTheStoredOne_data()
{
    QTest::addColumn<QString>("storedPort");
    QTest::newRow("port 3 stored") << "3";
    QTest::newRow("nothing stored") << QString();
}

// A scan that finds no port leaves an empty list; KAYDET then stores the
// chosen speed, keeps whatever port was stored, and says so.
void TestMusteriEkranAyar::saveWithNoPortKeepsTheStoredOne()
{
    QFETCH(QString, storedPort);
    SettingsFolder folder;
    QVERIFY(folder.mapScan({}));
    if (!storedPort.isEmpty())
        QVERIFY(folder.store(storedPort, QStringLiteral("9600")));
    Screen s(folder.path());
    QVERIFY(QTest::qWaitForWindowExposed(s.w));
    QCOMPARE(
        answerMessages([&] { QTest::mouseClick(s.button("Command2"), Qt::LeftButton); }).size(), 1);
    QCOMPARE(s.portEntries(), QStringList());
    s.speeds->setCurrentIndex(s.speeds->findText(QStringLiteral("19200")));
    const QList<SeenMessage> seen =
        answerMessages([&] { QTest::mouseClick(s.button("Command1"), Qt::LeftButton); });
    QCOMPARE(seen.size(), 1);
    QCOMPARE(seen[0].text, QStringLiteral("PORT SEÇİLMEDİ; KAYITLI PORT DEĞİŞMEDİ"));
    QTRY_VERIFY(s.w.isNull() || !s.w->isVisible());
    const QString file = folder.file();
    QCOMPARE(ayarmodul::ayaroku(QStringLiteral("ayar"), QStringLiteral("terazihiz"), file),
             QStringLiteral("19200"));
    QCOMPARE(ayarmodul::ayaroku(QStringLiteral("ayar"), QStringLiteral("teraziport"), file),
             storedPort);
    if (storedPort.isEmpty())
        QVERIFY(!readBytes(file).contains("teraziport"));
}

void TestMusteriEkranAyar::saveThatCannotWriteKeepsScreenOpen_data()
{
    QTest::addColumn<bool>("fullDisk");
    QTest::newRow("missing folder") << false;
    QTest::newRow("full disk") << true;
}

void TestMusteriEkranAyar::saveThatCannotWriteKeepsScreenOpen()
{
    QFETCH(bool, fullDisk);
    SettingsFolder folder;
    QString where = folder.path() + QStringLiteral("/missing-folder");
    const QByteArray before = "[ayar]\r\nteraziport=2\r\nterazihiz=9600\r\n";
    std::optional<SmallDisk> disk;
    if (fullDisk) {
        disk.emplace();
        if (!disk->ready())
            QFAIL(qPrintable(disk->reason()));
        where = disk->path();
        QFile f(ayarmodul::ayaryolu(where));
        QVERIFY(f.open(QIODevice::WriteOnly));
        QCOMPARE(f.write(before), before.size());
        f.close();
        QVERIFY(disk->fill());
    }
    Screen s(where);
    s.ports->setCurrentIndex(4);
    s.speeds->setCurrentIndex(5);
    const QList<SeenMessage> seen = answerMessages([&] { s.button("Command1")->click(); });
    QCOMPARE(seen.size(), 1);
    QCOMPARE(seen[0].text, QStringLiteral("KAYIT EDİLEMEDİ  AYAR DOSYASI YAZILAMADI"));
    QCOMPARE(seen[0].title, QStringLiteral("TEST PROGRAMI"));
    QCOMPARE(seen[0].icon, QMessageBox::NoIcon);
    QTest::qWait(20);
    QVERIFY(s.w);
    QVERIFY(s.w->isVisible());
    QCOMPARE(s.ports->currentText(), QStringLiteral("5"));
    QCOMPARE(s.speeds->currentText(), QStringLiteral("38400"));
    if (fullDisk)
        QCOMPARE(readBytes(ayarmodul::ayaryolu(where)), before);
}

void TestMusteriEkranAyar::closeDoesNotSave()
{
    SettingsFolder folder;
    QVERIFY(folder.store(QStringLiteral("3"), QStringLiteral("9600")));
    const QByteArray before = readBytes(folder.file());
    Screen s(folder.path());
    s.ports->setCurrentIndex(8);
    const QList<SeenMessage> seen = answerMessages([&] { s.button("vkCommand1")->click(); });
    QCOMPARE(seen.size(), 0);
    QTRY_VERIFY(s.w.isNull());
    QCOMPARE(readBytes(folder.file()), before);
}

// Whoever changes the file while the window is open: the find step (which
// saves as "KAYDET" does, a new file renamed over the old), or an editor that
// writes the file in place.
void TestMusteriEkranAyar::showsChangesMadeElsewhere_data()
{
    QTest::addColumn<bool>("inPlace");
    QTest::newRow("saved as the find step saves") << false;
    QTest::newRow("rewritten in place") << true;
}

void TestMusteriEkranAyar::showsChangesMadeElsewhere()
{
    QFETCH(bool, inPlace);
    SettingsFolder folder;
    QVERIFY(folder.store(QStringLiteral("1"), QStringLiteral("9600")));
    Screen s(folder.path());
    QCOMPARE(s.speeds->currentText(), QStringLiteral("9600"));
    for (const auto &[port, speed] : {std::pair{"2", "19200"}, std::pair{"5", "2400"}}) {
        if (inPlace) {
            QFile f(folder.file());
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(QByteArray("[ayar]\r\nteraziport=") + port + "\r\nterazihiz=" + speed + "\r\n");
        } else {
            QVERIFY(display::storeLine(folder.path(), QString::fromLatin1(port),
                                       QString::fromLatin1(speed)));
        }
        QTRY_COMPARE(s.ports->currentText(), QString::fromLatin1(port));
        QTRY_COMPARE(s.speeds->currentText(), QString::fromLatin1(speed));
    }
}

// A change that arrives after the window last looked is shown, not saved over.
void TestMusteriEkranAyar::saveNeverWritesOverAnUnseenChange()
{
    SettingsFolder folder;
    QVERIFY(folder.store(QStringLiteral("1"), QStringLiteral("9600")));
    Screen s(folder.path());
    s.speeds->setCurrentIndex(s.speeds->findText(QStringLiteral("4800")));
    // No event is handled between the change and the press.
    QVERIFY(display::storeLine(folder.path(), QStringLiteral("2"), QStringLiteral("19200")));
    const QByteArray changed = readBytes(folder.file());
    const QList<SeenMessage> seen = answerMessages([&] { s.button("Command1")->click(); });
    QCOMPARE(seen.size(), 1);
    QCOMPARE(seen[0].text, messages::kAyarDegistiText);
    QCOMPARE(readBytes(folder.file()), changed);
    QVERIFY(s.w && s.w->isVisible());
    QCOMPARE(s.ports->currentText(), QStringLiteral("2"));
    QCOMPARE(s.speeds->currentText(), QStringLiteral("19200"));

    // Once shown, the operator's choice is saved as usual.
    s.speeds->setCurrentIndex(s.speeds->findText(QStringLiteral("4800")));
    const QList<SeenMessage> saved = answerMessages([&] { s.button("Command1")->click(); });
    QCOMPARE(saved.size(), 1);
    QCOMPARE(saved[0].text, messages::kKayitEdildiText);
    QCOMPARE(ayarmodul::ayaroku(QStringLiteral("ayar"), QStringLiteral("terazihiz"), folder.file()),
             QStringLiteral("4800"));
}

void TestMusteriEkranAyar::portToolTips()
{
    LineFixture fixture(4);
    auto &[line, folder, comm] = fixture;
    Screen s(folder.path());
    QCOMPARE(s.ports->itemData(3, Qt::ToolTipRole).toString(), line.slavePath());
}

QTEST_MAIN(TestMusteriEkranAyar)
#include "tst_musteriekranayar.moc"
