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

struct Screen {
    QPointer<MusteriEkranAyar> w;
    QComboBox *ports = nullptr;
    QComboBox *speeds = nullptr;

    explicit Screen(const QString &folder) : w(new MusteriEkranAyar(folder))
    {
        ports = w->findChild<QComboBox *>(QStringLiteral("teraziport"));
        speeds = w->findChild<QComboBox *>(QStringLiteral("terazihiz"));
        w->show();
    }
    ~Screen() { delete w.data(); }
    QPushButton *button(const char *name) const
    {
        return w->findChild<QPushButton *>(QString::fromLatin1(name));
    }
    QStringList portEntries() const
    {
        QStringList items;
        for (int i = 0; i < ports->count(); ++i)
            items.append(ports->itemText(i));
        return items;
    }
};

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
    void geometry_data();
    void geometry();
    void looksAndEntries();
    void focusOrder();
    void load_data();
    void load();
    void scanFindsPorts2And10();
    void scanWithEmptySpeedFindsNothing();
    void scanUsesChosenSpeedAndSendsNothing();
    void saveWritesBothAndCloses();
    void saveThatCannotWriteKeepsScreenOpen_data();
    void saveThatCannotWriteKeepsScreenOpen();
    void closeDoesNotSave();
    void portToolTips();
};

void TestMusteriEkranAyar::initTestCase()
{
    screens::yaziTipleriniYukle();
}

void TestMusteriEkranAyar::geometry_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QList<int>>("rect");
    QTest::newRow("Command2") << "Command2" << QList<int>{16, 8, 321, 53};
    QTest::newRow("Label22(3)") << "Label22(3)" << QList<int>{16, 72, 87, 19};
    QTest::newRow("teraziport") << "teraziport" << QList<int>{96, 72, 48, 21};
    QTest::newRow("Label22(4)") << "Label22(4)" << QList<int>{160, 76, 37, 19};
    QTest::newRow("terazihiz") << "terazihiz" << QList<int>{192, 72, 73, 21};
    QTest::newRow("vkCommand1") << "vkCommand1" << QList<int>{8, 104, 129, 69};
    QTest::newRow("Command1") << "Command1" << QList<int>{144, 104, 185, 69};
    QTest::newRow("port") << "port" << QList<int>{264, 16, 57, 25};
}

void TestMusteriEkranAyar::geometry()
{
    QFETCH(QString, name);
    QFETCH(QList<int>, rect);
    SettingsFolder folder;
    Screen s(folder.path());
    QCOMPARE(s.w->size(), QSize(340, 183));
    QCOMPARE(rectOf(s.w->findChild<QWidget *>(name)), rect);
}

void TestMusteriEkranAyar::looksAndEntries()
{
    SettingsFolder folder;
    Screen s(folder.path());
    QCOMPARE(s.w->windowTitle(), QStringLiteral("MÜŞTERİ EKRAN AYARI"));
    QCOMPARE(s.button("Command2")->text(), QStringLiteral("COM PORT TARA"));
    QCOMPARE(s.button("Command1")->text(), QStringLiteral("KAYDET  "));
    QCOMPARE(s.button("vkCommand1")->text(), QStringLiteral("KAPAT"));
    QVERIFY(s.button("vkCommand1")->styleSheet().contains(QStringLiteral("rgb(255, 128, 128)")));
    QVERIFY(s.button("Command1")->styleSheet().contains(QStringLiteral("rgb(128, 255, 128)")));
    QCOMPARE(s.button("Command1")->font().pointSizeF(), 24.0);
    auto *port = s.w->findChild<QLabel *>(QStringLiteral("port"));
    QVERIFY(!port->isVisible());
    QCOMPARE(port->text(), QStringLiteral("1"));
    QCOMPARE(s.w->findChild<QLabel *>(QStringLiteral("Label22(3)"))->text(),
             QStringLiteral("COM PORT"));
    QCOMPARE(s.w->findChild<QLabel *>(QStringLiteral("Label22(4)"))->text(), QStringLiteral("HIZ"));

    QStringList numbers;
    for (int n = 1; n <= 36; ++n)
        numbers.append(QString::number(n));
    QCOMPARE(s.portEntries(), numbers);
    QStringList speeds;
    for (int i = 0; i < s.speeds->count(); ++i)
        speeds.append(s.speeds->itemText(i));
    QCOMPARE(speeds,
             (QStringList{"120", "2400", "4800", "9600", "19200", "38400", "57600", "115200"}));
    QVERIFY(!s.ports->isEditable());
    QVERIFY(!s.speeds->isEditable());
    // The big captions stay inside their buttons.
    for (const char *name : {"vkCommand1", "Command1", "Command2"}) {
        QPushButton *b = s.button(name);
        QVERIFY2(QFontMetrics(b->font()).horizontalAdvance(b->text().trimmed()) < b->width(), name);
    }
}

void TestMusteriEkranAyar::focusOrder()
{
    SettingsFolder folder;
    Screen s(folder.path());
    QVERIFY(QTest::qWaitForWindowActive(s.w));
    QCOMPARE(QApplication::focusWidget(), s.button("vkCommand1"));
    QCOMPARE(focusChain(s.button("vkCommand1")),
             (QStringList{"vkCommand1", "Command1", "teraziport", "terazihiz", "Command2"}));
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
    QTest::newRow("nothing stored") << "-"
                                    << "-" << -1 << -1;
    QTest::newRow("values that are no entries") << "40"
                                                << "1200" << -1 << -1;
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
}

void TestMusteriEkranAyar::scanWithEmptySpeedFindsNothing()
{
    PseudoTerminal one;
    SettingsFolder folder;
    QVERIFY(folder.map(1, one.slavePath()));
    Screen s(folder.path());
    QCOMPARE(s.speeds->currentText(), QString());
    QCOMPARE(answerMessages([&] { s.button("Command2")->click(); }).size(), 1);
    QCOMPARE(s.ports->count(), 0);
    QCOMPARE(s.ports->currentIndex(), -1);

    // Saving then stores the empty port, which reads back empty.
    QCOMPARE(answerMessages([&] { s.button("Command1")->click(); }).size(), 1);
    QCOMPARE(
        ayarmodul::ayaroku(QStringLiteral("ayar"), QStringLiteral("teraziport"), folder.file()),
        QString());
}

void TestMusteriEkranAyar::scanUsesChosenSpeedAndSendsNothing()
{
    PseudoTerminal one;
    SettingsFolder folder;
    QVERIFY(folder.mapScan({{1, one.slavePath()}}));
    Screen s(folder.path());
    s.speeds->setCurrentIndex(0); // chosen, not saved
    QCOMPARE(answerMessages([&] { s.button("Command2")->click(); }).size(), 1);
    QCOMPARE(s.portEntries(), QStringList{"1"});
    QCOMPARE(one.readAll(20), QByteArray());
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
            QSKIP(qPrintable(disk->reason()));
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

void TestMusteriEkranAyar::portToolTips()
{
    PseudoTerminal line;
    SettingsFolder folder;
    QVERIFY(folder.map(4, line.slavePath()));
    Screen s(folder.path());
    QCOMPARE(s.ports->itemData(3, Qt::ToolTipRole).toString(), line.slavePath());
}

QTEST_MAIN(TestMusteriEkranAyar)
#include "tst_musteriekranayar.moc"
