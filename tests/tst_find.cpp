// The find step end to end: the virtual display behind port 3, another
// program holding port 2, nothing behind the other ports; an operator who
// answers by what the display shows.
#include "cli.h"
#include "display/commandsets.h"
#include "display/finder.h"
#include "screens/komutsetleri.h"
#include "screens/yazitipleri.h"
#include "settings/ayarmodul.h"
#include "settings/codepage.h"
#include "settingsfolder.h"
#include "support.h"
#include "virtualdisplay.h"
#include "widgetsupport.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>

#include <fcntl.h>
#include <unistd.h>

namespace {

QString blanks(const QString &text)
{
    return u'|' + text.leftJustified(20) + u'|';
}

// Port 3 is the display, port 2 is held by another program, the rest are
// paths where nothing is. The stored port and speed are something else.
struct Till {
    SettingsFolder folder;
    QString link = folder.path() + QStringLiteral("/ekran.tty");
    VirtualDisplay display;
    PseudoTerminal busyLine;
    PortHolder holder{busyLine.slavePath()};

    explicit Till(const QString &emulation)
        : display(QStringLiteral("vfd2x20"), link, false,
                  {QStringLiteral("--emulation"), emulation})
    {
    }
    bool ready() const
    {
        return display.started() && holder.holding() &&
               folder.mapScan({{2, busyLine.slavePath()}, {3, link}}) &&
               folder.store(QStringLiteral("7"), QStringLiteral("1200"));
    }
    // Blanks the display from the far side, so that the next try, even one
    // that shows what it showed before, is a change the display reports.
    bool blank()
    {
        const int fd = ::open(QFile::encodeName(link).constData(), O_WRONLY | O_NOCTTY);
        const bool sent = fd >= 0 && ::write(fd, "\x0C", 1) == 1;
        if (fd >= 0)
            ::close(fd);
        return sent && display.waitFor({blanks({}), blanks({})});
    }
    // Whether the display shows the try for this speed.
    bool shows(int speed)
    {
        return display.waitFor(
            {blanks(QStringLiteral("COM3")), blanks(QStringLiteral("%1 BAUD").arg(speed))});
    }
};

// The virtual display as the stored line, its switch set to a table (or the
// set's factory one); an operator who reads its letters.
struct TableDisplay {
    SettingsFolder folder;
    QString link = folder.path() + QStringLiteral("/ekran.tty");
    VirtualDisplay display;

    TableDisplay(const QString &set, const QString &table)
        : display(
              QStringLiteral("vfd2x20"), link, false,
              QStringList{QStringLiteral("--emulation"), set} +
                  (table.isEmpty() ? QStringList{} : QStringList{QStringLiteral("--table"), table}))
    {
    }
    bool ready() { return display.started() && folder.use(1, link); }
    // Waits for this table's try; whether its letters read right.
    std::optional<bool> lettersRight(const QString &caption)
    {
        if (!display.waitFor({blanks(QStringLiteral("TABLO: ") + caption)}))
            return std::nullopt;
        const QStringList shown = display.printed();
        return shown.value(shown.size() - 2) == blanks(display::kTurkishLetters);
    }
};

} // namespace

class TestFind : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { screens::loadFonts(); }
    void skipsAsTheOperatorReadsThem_data();
    void skipsAsTheOperatorReadsThem();
    void commandLine();
    void commandLineProgram();
    void answersInBoundedLines_data();
    void answersInBoundedLines();
    void window();
    void windowWithNothingToTry_data();
    void windowWithNothingToTry();
    void tableCommandLine_data();
    void tableCommandLine();
    void tableWindow();
};

// The display listens at 9600: the operator passes over the 2400 try, which
// the display shows all the same (a pseudo-terminal carries any speed), and
// says yes to the 9600 one.
// The ports a search left out, as the window and the command line keep them:
// a short line for the status and every cause in full.
void TestFind::skipsAsTheOperatorReadsThem_data()
{
    using C = display::Cause;
    QTest::addColumn<QList<int>>("ports");
    QTest::addColumn<QList<C>>("causes");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("full");
    const QString permission = QStringLiteral(
        "ERİŞİM İZNİ YOK: KULLANICINIZI dialout GRUBUNA EKLEYİN, OTURUMU KAPATIP AÇIN");

    QTest::newRow("none") << QList<int>{} << QList<C>{} << QString() << QString();
    QTest::newRow("absent ports are counted, not named")
        << QList<int>{3, 4} << QList<C>{C::NoDevice, C::NotSerialLine}
        << QStringLiteral("\nATLANAN: 2 PORT YOK")
        << QStringLiteral("COM3 (/dev/d3): YOK\nCOM4 (/dev/d4): SERİ PORT DEĞİL");
    QTest::newRow("in use and a fault by name, absent counted after")
        << QList<int>{2, 5, 6} << QList<C>{C::Busy, C::NoDevice, C::StepFailed}
        << QStringLiteral("\nATLANAN: COM2 KULLANIMDA; COM6 HATA; 1 PORT YOK")
        << QStringLiteral("COM2 (/dev/d2): BAŞKA BİR PROGRAM KULLANIYOR\n"
                          "COM5 (/dev/d5): YOK\nCOM6 (/dev/d6): YAZILAMADI");
    QTest::newRow("permission says how to remedy it, once")
        << QList<int>{7, 8} << QList<C>{C::NoPermission, C::NoPermission}
        << QStringLiteral("\nATLANAN: COM7 İZİN YOK; COM8 İZİN YOK\n") + permission
        << QStringLiteral("COM7 (/dev/d7): İZİN YOK (dialout grubu)\n"
                          "COM8 (/dev/d8): İZİN YOK (dialout grubu)");
    QTest::newRow("the console and a session are named, not counted as absent")
        << QList<int>{1, 9} << QList<C>{C::SystemConsole, C::Session}
        << QStringLiteral("\nATLANAN: COM1 SİSTEM KONSOLU, AÇILMAZ; COM9 TERMİNAL OTURUMU, AÇILMAZ")
        << QStringLiteral("COM1 (/dev/d1): SİSTEM KONSOLU, AÇILMAZ\n"
                          "COM9 (/dev/d9): TERMİNAL OTURUMU, AÇILMAZ");
}

void TestFind::skipsAsTheOperatorReadsThem()
{
    QFETCH(QList<int>, ports);
    QFETCH(QList<display::Cause>, causes);
    QFETCH(QString, line);
    QFETCH(QString, full);
    display::FindSkips skips;
    for (qsizetype i = 0; i < ports.size(); ++i) {
        // As the control throws it: the port and its device, then the cause.
        skips.add(ports[i], display::SerialError(
                                QStringLiteral("COM%1 (/dev/d%1)").arg(ports[i]), causes[i],
                                {QStringLiteral("write"), QStringLiteral("the system's words")}));
    }
    QCOMPARE(skips.line(), line);
    QCOMPARE(skips.causes(), full);
}

void TestFind::commandLine()
{
    Till till(QStringLiteral("epson"));
    QVERIFY(till.ready());
    QStringList tries;
    QString out;
    QString err;
    QTextStream outStream(&out);
    QTextStream errStream(&err);
    const int code = runCli({QStringLiteral("find"), QStringLiteral("epson")}, till.folder.path(),
                            outStream, errStream, [&](int pause) -> std::optional<QString> {
                                outStream.flush();
                                const QString asked = out.trimmed().section(u'\n', -1);
                                tries.append(asked.section(u':', 0, 0));
                                const int speed = asked.section(u' ', 2, 2).toInt();
                                if (pause != 0 || !asked.startsWith(u"COM3 ") || !till.shows(speed))
                                    return QStringLiteral("q"); // not what the test expects: stop
                                return speed == 9600 ? QStringLiteral("y") : QString();
                            });
    outStream.flush();
    QVERIFY2(code == 0, qPrintable(out + err));
    QCOMPARE(tries, (QStringList{"COM3 at 2400 baud", "COM3 at 9600 baud"}));
    const QStringList lines = out.split(u'\n');
    QCOMPARE(lines.filter(QStringLiteral("skipped ")).size(), 2); // COM1, COM2: it ended at COM3
    QVERIFY2(out.startsWith(QStringLiteral("skipped COM1 (")), qPrintable(out));
    QVERIFY2(out.contains(QStringLiteral("skipped COM2 (%1): in use by another program")
                              .arg(till.busyLine.slavePath())),
             qPrintable(out));
    QVERIFY2(
        out.endsWith(QStringLiteral(
                         "Found: port 3 at 9600 baud. Store it with the settings window, or in ") +
                     ayarmodul::ayaryolu(till.folder.path()) +
                     QStringLiteral(":\n[ayar]\nteraziport=3\nterazihiz=9600\n")),
        qPrintable(out));
    // The command line only says what to store.
    QCOMPARE(ayarmodul::ayaroku(QStringLiteral("ayar"), QStringLiteral("teraziport"),
                                ayarmodul::ayaryolu(till.folder.path())),
             QStringLiteral("7"));
    // Nothing went to the port that was not tried.
    till.holder.release();
    QCOMPARE(till.busyLine.rest(), QByteArray());
}

// The program itself, answering from its standard input: a copy beside its
// own settings file, port 3 a line the test reads.
void TestFind::commandLineProgram()
{
    SettingsFolder folder;
    PseudoTerminal line;
    QVERIFY(folder.mapScan({{3, line.slavePath()}}));
    const QString program = folder.path() + QStringLiteral("/ekrantest");
    QVERIFY(QFile::copy(QStringLiteral(EKRANTEST_PATH), program));

    QProcess find;
    find.start(program, {QStringLiteral("find"), QStringLiteral("cd5220")});
    QVERIFY(find.waitForStarted());
    find.write("\ny\n"); // Enter at 2400, yes at 9600
    find.closeWriteChannel();
    QVERIFY(find.waitForFinished(30000));
    const QString out = QString::fromUtf8(find.readAllStandardOutput());
    QVERIFY2(find.exitCode() == 0, qPrintable(out + find.readAllStandardError()));
    QVERIFY2(out.contains(u"teraziport=3\nterazihiz=9600\n"), qPrintable(out));
    QByteArray expected;
    for (int speed : {2400, 9600})
        for (const QString &w : display::findWrites(u"cd5220", 3, speed))
            expected += codepage::encode(w);
    QCOMPARE(line.read(expected.size()), expected);
    QCOMPARE(line.rest(), QByteArray());

    // Input that ends stops the search; with a pause, it goes on alone.
    find.start(program, {QStringLiteral("find"), QStringLiteral("led8")});
    find.closeWriteChannel();
    QVERIFY(find.waitForFinished(30000));
    QCOMPARE(find.exitCode(), 1);
    QCOMPARE(find.readAllStandardError(), QByteArray("ekrantest: the input ended; stopped\n"));
    find.start(program, {QStringLiteral("find"), QStringLiteral("led8"), QStringLiteral("--pause"),
                         QStringLiteral("1")});
    find.closeWriteChannel();
    QVERIFY(find.waitForFinished(30000));
    QCOMPARE(find.exitCode(), 1);
    QCOMPARE(QString::fromUtf8(find.readAllStandardOutput())
                 .split(u'\n')
                 .filter(QStringLiteral(" baud: sent"))
                 .size(),
             3);
    QCOMPARE(find.readAllStandardError(),
             QByteArray("ekrantest: every port and speed was tried; none was confirmed\n"));
}

void TestFind::answersInBoundedLines_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QByteArray>("said");
    QTest::newRow("endless NUL bytes (/dev/zero)")
        << "zero" << QByteArray("ekrantest: the input is not text (a NUL byte); stopped\n");
    QTest::newRow("endless text, no line end")
        << "endless" << QByteArray("ekrantest: an answer is longer than 256 bytes; stopped\n");
    QTest::newRow("standard input closed")
        << "closed" << QByteArray("ekrantest: the input ended; stopped\n");
    QTest::newRow("a NUL in an answer")
        << "nul" << QByteArray("ekrantest: the input is not text (a NUL byte); stopped\n");
}

// Whatever comes in as answers, the search ends, with the reason.
void TestFind::answersInBoundedLines()
{
    QFETCH(QString, input);
    QFETCH(QByteArray, said);
    SettingsFolder folder;
    PseudoTerminal line;
    QVERIFY(folder.mapScan({{3, line.slavePath()}}));
    const QString program = folder.path() + QStringLiteral("/ekrantest");
    QVERIFY(QFile::copy(QStringLiteral(EKRANTEST_PATH), program));

    QProcess source;
    QProcess find;
    QStringList args{QStringLiteral("find"), QStringLiteral("led8")};
    if (input == u"zero") {
        find.setStandardInputFile(QStringLiteral("/dev/zero"));
    } else if (input == u"endless") {
        source.setStandardOutputProcess(&find);
        source.start(QStringLiteral("sh"),
                     {QStringLiteral("-c"), QStringLiteral("yes | tr -d '\\n'")});
    } else if (input == u"closed") {
        args =
            QStringList{QStringLiteral("-c"), QStringLiteral("exec \"$0\" find led8 <&-"), program};
    }
    find.start(input == u"closed" ? QStringLiteral("sh") : program, args);
    QVERIFY(find.waitForStarted());
    if (input == u"nul") {
        find.write(QByteArray("\n\0y\n", 4));
        find.closeWriteChannel();
    }
    const bool ended = find.waitForFinished(20000);
    source.kill();
    source.waitForFinished();
    if (!ended) {
        find.kill();
        find.waitForFinished();
    }
    QVERIFY2(ended, "the search did not end");
    QCOMPARE(find.exitCode(), 1);
    QCOMPARE(find.readAllStandardError(), said);
}

// The window: the chosen set's form, SONRAKİ past 2400, GÖRÜNDÜ at 9600, and
// the port and speed stored as the settings screen stores them.
void TestFind::window()
{
    Till till(QStringLiteral("cd5220"));
    QVERIFY(till.ready());
    bool settingsShown = false;
    screens::KomutSetleri w(
        till.folder.path(), [] { return display::SampleTexts{}; },
        [&settingsShown] { settingsShown = true; });
    w.show();
    auto *sets = w.findChild<QComboBox *>(QStringLiteral("setler"));
    sets->setCurrentIndex(sets->findData(QStringLiteral("cd5220")));
    // A try runs beside the window: wait until it has ended.
    auto press = [&w](const char *name) {
        w.findChild<QPushButton *>(QString::fromLatin1(name))->click();
        QVERIFY(QTest::qWaitFor([] { return !display::LineWorker::anyBusy(); }, 30000));
    };
    auto *status = w.findChild<QLabel *>(QStringLiteral("durum"));

    press("Command1"); // EKRANI BUL
    QVERIFY2(till.shows(2400), qPrintable(till.display.printed().join(u'\n')));
    QCOMPARE(status->text(), QStringLiteral("COM3, 2400 BAUD GÖNDERİLDİ. EKRANDA GÖRÜNDÜ MÜ?\n"
                                            "ATLANAN: COM2 KULLANIMDA; 1 PORT YOK"));
    // The causes in full, in the operator's language, with the device.
    QVERIFY2(status->toolTip().contains(QStringLiteral("COM2 (%1): BAŞKA BİR PROGRAM KULLANIYOR")
                                            .arg(till.busyLine.slavePath())),
             qPrintable(status->toolTip()));
    press("Command3"); // SONRAKİ
    QVERIFY2(till.shows(9600), qPrintable(till.display.printed().join(u'\n')));
    const QList<SeenMessage> seen = answerMessages([&] { press("Command2"); }); // GÖRÜNDÜ
    QCOMPARE(seen.size(), 1);
    QCOMPARE(seen[0].text, QStringLiteral("Kayıt edildi. "));
    QCOMPARE(status->text(), QStringLiteral("COM3, 9600 BAUD KAYDEDİLDİ."));
    const QString file = ayarmodul::ayaryolu(till.folder.path());
    QCOMPARE(ayarmodul::ayaroku(QStringLiteral("ayar"), QStringLiteral("teraziport"), file),
             QStringLiteral("3"));
    QCOMPARE(ayarmodul::ayaroku(QStringLiteral("ayar"), QStringLiteral("terazihiz"), file),
             QStringLiteral("9600"));
    QVERIFY(!w.findChild<QPushButton *>(QStringLiteral("Command2"))->isEnabled());

    // KAPAT stops a search; so does choosing another set. Each new search
    // starts from a blank display, so its first try is seen to arrive.
    QVERIFY(till.blank());
    press("Command1");
    QVERIFY(till.shows(2400));
    press("Command4");
    QCOMPARE(status->text(), QStringLiteral("ARAMA DURDURULDU."));
    QVERIFY(till.blank());
    press("Command1");
    QVERIFY(till.shows(2400));
    sets->setCurrentIndex(sets->findData(QStringLiteral("epson")));
    QCOMPARE(status->text(), QStringLiteral("ARAMA DURDURULDU."));
    sets->setCurrentIndex(sets->findData(QStringLiteral("cd5220")));
    QVERIFY(!w.findChild<QPushButton *>(QStringLiteral("Command3"))->isEnabled());
    // Past the last speed of the last port that opens, the search ends.
    QVERIFY(till.blank());
    press("Command1");
    QVERIFY(till.shows(2400));
    press("Command3");
    QVERIFY(till.shows(9600));
    press("Command3");
    QVERIFY(till.shows(19200));
    press("Command3");
    QCOMPARE(status->text(), QStringLiteral("EKRAN BULUNAMADI: HER PORT VE HIZ DENENDİ.\n"
                                            "ATLANAN: COM2 KULLANIMDA; 8 PORT YOK"));
    QVERIFY(status->toolTip().contains(u"COM10"));
    QVERIFY(!settingsShown);
    till.holder.release();
    QCOMPARE(till.busyLine.rest(), QByteArray());
}

void TestFind::windowWithNothingToTry_data()
{
    QTest::addColumn<QString>("at2"); // what stands at port 2
    QTest::addColumn<QString>("skipped");
    QTest::addColumn<QString>("cause");
    QTest::newRow("a port another program holds") << "held"
                                                  << "COM2 KULLANIMDA"
                                                  << "BAŞKA BİR PROGRAM KULLANIYOR (süreç %1)";
    QTest::newRow("the system console") << "console"
                                        << "COM2 SİSTEM KONSOLU, AÇILMAZ"
                                        << "SİSTEM KONSOLU, AÇILMAZ";
}

// One port that would not open, the rest absent: the window says that no try
// could be made, and why, in Turkish, each sentence on a line of its own.
void TestFind::windowWithNothingToTry()
{
    QFETCH(QString, at2);
    QFETCH(QString, skipped);
    QFETCH(QString, cause);
    SettingsFolder folder;
    PseudoTerminal busyLine;
    std::optional<PortHolder> holder;
    QString device = busyLine.slavePath();
    if (at2 == u"held") {
        holder.emplace(device);
        QVERIFY(holder->holding());
        cause = cause.arg(holder->pid());
    } else {
        QString why;
        device = serialConsole(why);
        QVERIFY2(!device.isEmpty(), qPrintable(why));
    }
    QVERIFY(folder.mapScan({{2, device}}));
    screens::KomutSetleri w(
        folder.path(), [] { return display::SampleTexts{}; }, [] {});
    w.show();
    QTest::mouseClick(w.findChild<QPushButton *>(QStringLiteral("Command1")), Qt::LeftButton);
    QVERIFY(QTest::qWaitFor([] { return !display::LineWorker::anyBusy(); }, 30000));
    auto *status = w.findChild<QLabel *>(QStringLiteral("durum"));
    QCOMPARE(status->text(),
             QStringLiteral("EKRAN BULUNAMADI: HİÇBİR PORT AÇILAMADI, HİÇBİR DENEME YAPILAMADI.\n"
                            "ATLANAN: %1; 9 PORT YOK")
                 .arg(skipped));
    QVERIFY2(status->toolTip().startsWith(QStringLiteral("COM1 (")), qPrintable(status->toolTip()));
    QVERIFY2(status->toolTip().contains(QStringLiteral("COM2 (%1): %2").arg(device, cause)),
             qPrintable(status->toolTip()));
    QVERIFY(!status->toolTip().contains(u"no such"));
}

void TestFind::tableCommandLine_data()
{
    QTest::addColumn<QString>("set");
    QTest::addColumn<QString>("table"); // the display's switch; empty: the factory's
    QTest::addColumn<QStringList>("tries");
    QTest::addColumn<QString>("found");
    QTest::newRow("epson selects each table; PC857 reads right")
        << "epson"
        << "" << QStringList{"PC437", "PC850", "PC857"} << "pc857";
    QTest::newRow("cd5220 sends each table; the display is set to Windows-1254")
        << "cd5220"
        << "windows-1254"
        << QStringList{"PC437", "PC850", "PC857", "PC858", "WINDOWS-1252", "WINDOWS-1254"}
        << "windows-1254";
}

// ekrantest find-table: the operator says yes to the first try whose letters
// the display draws right, and is told how to keep that table.
void TestFind::tableCommandLine()
{
    QFETCH(QString, set);
    QFETCH(QString, table);
    QFETCH(QStringList, tries);
    QFETCH(QString, found);
    TableDisplay till(set, table);
    QVERIFY(till.ready());
    QStringList asked;
    QString out;
    QString err;
    QTextStream outStream(&out);
    QTextStream errStream(&err);
    const int code = runCli({QStringLiteral("find-table"), set}, till.folder.path(), outStream,
                            errStream, [&](int) -> std::optional<QString> {
                                outStream.flush();
                                const QString caption =
                                    out.trimmed().section(u'\n', -1).section(u':', 0, 0);
                                asked << caption;
                                const std::optional<bool> right = till.lettersRight(caption);
                                if (!right)
                                    return QStringLiteral("q"); // not what the test expects: stop
                                return *right ? QStringLiteral("y") : QString();
                            });
    outStream.flush();
    QVERIFY2(code == 0, qPrintable(out + err + till.display.printed().join(u'\n')));
    QCOMPARE(asked, tries);
    QVERIFY2(out.endsWith(QStringLiteral("[komutsetleri]\ntablo=") + found + u'\n'),
             qPrintable(out));
}

// TABLOYU BUL in the window: SONRAKİ past the tries that read wrong, GÖRÜNDÜ
// on the one that reads right, which becomes the window's stored table.
void TestFind::tableWindow()
{
    TableDisplay till(QStringLiteral("cd5220"), QStringLiteral("pc857"));
    QVERIFY(till.ready());
    screens::KomutSetleri w(
        till.folder.path(), [] { return display::SampleTexts{}; }, [] {});
    w.show();
    auto *sets = w.findChild<QComboBox *>(QStringLiteral("setler"));
    sets->setCurrentIndex(sets->findData(QStringLiteral("cd5220")));
    auto *status = w.findChild<QLabel *>(QStringLiteral("durum"));
    auto press = [&w](const char *name) {
        QTest::mouseClick(w.findChild<QPushButton *>(QString::fromLatin1(name)), Qt::LeftButton);
        QVERIFY(QTest::qWaitFor([] { return !display::LineWorker::anyBusy(); }, 30000));
    };
    press("Command5"); // TABLOYU BUL
    QStringList tried;
    for (const codepage::TableInfo &t : codepage::tables()) {
        const QString caption = QLatin1StringView(t.caption);
        const std::optional<bool> right = till.lettersRight(caption);
        QVERIFY2(right, qPrintable(till.display.printed().join(u'\n')));
        tried << caption;
        QCOMPARE(status->text(),
                 caption +
                     QStringLiteral(" TABLOSUYLA GÖNDERİLDİ. TÜRKÇE HARFLER DOĞRU GÖRÜNDÜ MÜ?"));
        if (*right)
            break;
        press("Command3"); // SONRAKİ
    }
    QCOMPARE(tried, (QStringList{"PC437", "PC850", "PC857"}));
    const QList<SeenMessage> seen = answerMessages([&] { press("Command2"); }); // GÖRÜNDÜ
    QCOMPARE(seen.size(), 1);
    QCOMPARE(seen[0].text, QStringLiteral("Kayıt edildi. "));
    QCOMPARE(status->text(), QStringLiteral("PC857 TABLOSU KAYDEDİLDİ."));
    QCOMPARE(w.findChild<QComboBox *>(QStringLiteral("tablolar"))->currentText(),
             QStringLiteral("PC857"));
    QCOMPARE(display::storedTable(ayarmodul::ayaryolu(till.folder.path())), codepage::Table::Pc857);

    // DURDUR ends it; the answers wait for the next search.
    press("Command5");
    QVERIFY(till.lettersRight(QStringLiteral("PC437")));
    press("Command4");
    QCOMPARE(status->text(), QStringLiteral("ARAMA DURDURULDU."));
    QVERIFY(!w.findChild<QPushButton *>(QStringLiteral("Command2"))->isEnabled());
}

QTEST_MAIN(TestFind)
#include "tst_find.moc"
