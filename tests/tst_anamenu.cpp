/*
 * Clicks through the main screen and the windows it opens, and checks both what reaches the serial
 * line and what the user is told. For runs that succeed, the bytes read from a pseudo-terminal are
 * compared with bytes spelled out or built from the same sample texts. For runs that fail,
 * answerMessages collects the message boxes shown, and the settings window is inspected
 * afterwards. The tests share one settings folder whose settings file is removed after each of
 * them, so a test that needs a stored port has to store it first. Line hooks, a second process and
 * a forked child supply the faults that need more than a plain terminal.
 */
#include "display/commandsets.h"
#include "display/layouts.h"
#include "hookedline.h"
#include "screens/anamenu.h"
#include "screens/formtable.h"
#include "screens/yazitipleri.h"
#include "settings/codepage.h"
#include "support.h"
#include "widgetsupport.h"

#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include <csignal>
#include <optional>
#include <sys/inotify.h>
#include <sys/wait.h>

using screens::Anamenu;
using screens::KomutSetleri;
using screens::MusteriEkranAyar;

namespace {

// Compared character for character with the box's text, so the leading space and the double space
// in the middle count.
const QString kFailure = QStringLiteral(" COM PORT AÇILAMADI  AYARLARINIZI KONTROL EDİNİZ");

// Finds a child button by object name and ends the whole run when there is none, so callers can
// use the result without a null check.
QPushButton *button(QWidget *w, const char *name)
{
    auto *b = w->findChild<QPushButton *>(QString::fromLatin1(name));
    if (!b)
        qFatal("no button %s", name);
    return b;
}

// Encodes each write of a layout separately and joins the results in order. The line is a plain
// byte stream, so where one write ends and the next begins is not compared, only the bytes and
// their order.
QByteArray expectedBytes(int test, const display::SampleTexts &texts)
{
    QByteArray all;
    for (const QString &w : display::layoutWrites(test, texts))
        all += codepage::encode(w);
    return all;
}

// Counts close events that reach a window.
class CloseCounter : public QObject {
public:
    int closes = 0;

protected:
    // Returning false lets the event go on to the window, so counting a close does not prevent it.
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::Close)
            ++closes;
        return false;
    }
};

} // namespace

// QtTest runs the private slots in the order declared here. A slot ending in _data fills the rows
// for the slot of the same name, which then runs once per row; initTestCase runs once before them
// all, and cleanup after each row.
class TestAnamenu : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void nothingReadAtStart();
    void buttonsSendTheirLayouts_data();
    void buttonsSendTheirLayouts();
    void failureShowsMessageThenSettings_data();
    void failureShowsMessageThenSettings();
    void failureKeepsOpenSettingsScreen();
    void failureNamesItsCause_data();
    void failureNamesItsCause();
    void command2LoadsOnlyOnce();
    void vkCommand1EndsAtOnce();
    void closingMainEndsTheProgram();
    void commandSetWindow();
    void commandSetTable();
    void tableFaultsStopAtOnce_data();
    void tableFaultsStopAtOnce();
    void cleanup();

private:
    // Lives as long as the test object, so what one test leaves in the folder is there for the
    // next, apart from the settings file that cleanup removes.
    SettingsFolder folder_;
};

void TestAnamenu::initTestCase()
{
    screens::loadFonts();
}

void TestAnamenu::cleanup()
{
    // Gives the next test or data row a folder without a settings file. The failure tests rely on
    // this: they store nothing and expect the run to fail for want of a port.
    QFile::remove(folder_.file());
}

void TestAnamenu::nothingReadAtStart()
{
    // Stored before the watch is set, so that the test's own access to the file raises no event.
    QVERIFY(folder_.store(QStringLiteral("1"), QStringLiteral("9600")));
    // Non-blocking, because the passing case has no event to read: a blocking read would then wait
    // forever.
    const int fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    QVERIFY(fd >= 0);
    // A watch on a folder also reports opens and reads of the files in it, so the settings file
    // needs no watch of its own.
    QVERIFY(::inotify_add_watch(fd, QFile::encodeName(folder_.path()).constData(),
                                IN_OPEN | IN_ACCESS) >= 0);
    {
        // The inner scope destroys the window before the events are read, so a read of the
        // settings while it closes down would be caught as well.
        Anamenu w(folder_.path());
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QCOMPARE(w.settingsWindow(), nullptr);
    }
    char buf[4096];
    // With an empty queue the non-blocking read returns -1; a queued event would give a positive
    // byte count instead.
    const ssize_t n = ::read(fd, buf, sizeof buf);
    ::close(fd);
    QCOMPARE(n, ssize_t(-1)); // no event: the settings file was not opened
}

void TestAnamenu::buttonsSendTheirLayouts_data()
{
    QTest::addColumn<int>("test");
    QTest::addColumn<bool>("edited");
    // Tests are numbered from 0 and button names from 1, so test 0 belongs to musteriekrani1. Each
    // test gets two rows, one with the screen's starting texts and one with edited texts.
    for (int t = 0; t < display::kTestCount; ++t) {
        QTest::addRow("musteriekrani%d", t + 1) << t << false;
        QTest::addRow("musteriekrani%d edited", t + 1) << t << true;
    }
}

void TestAnamenu::buttonsSendTheirLayouts()
{
    QFETCH(int, test);
    QFETCH(bool, edited);
    PseudoTerminal line;
    QVERIFY(folder_.use(5, line.slavePath()));
    Anamenu w(folder_.path());
    w.show();
    // Left at its defaults in the unedited rows, which therefore also check that the screen starts
    // with the same texts as a default SampleTexts.
    display::SampleTexts texts;
    if (edited) {
        // One text with a letter outside ASCII, one empty and one shorter number. The same values
        // are typed into the fields and used for the expected bytes, so the run must read the
        // fields as they stand at the click.
        texts = {QStringLiteral("ÇAY"), QString(), QStringLiteral("7,5")};
        auto *a = w.findChild<QLineEdit *>(QStringLiteral("musteriakrani"));
        a->selectAll();
        QTest::keyClicks(a, texts.musteriakrani);
        w.findChild<QLineEdit *>(QStringLiteral("toplam"))->clear();
        auto *t2 = w.findChild<QLineEdit *>(QStringLiteral("toplam2"));
        t2->selectAll();
        QTest::keyClicks(t2, texts.toplam2);
    }
    const QList<SeenMessage> seen = answerMessages([&] {
        QTest::mouseClick(
            w.findChild<QPushButton *>(QStringLiteral("musteriekrani%1").arg(test + 1)),
            Qt::LeftButton);
    });
    QCOMPARE(seen.size(), 0);
    // A run that succeeds must not bring up the settings window, which is the reaction to a
    // failure.
    QCOMPARE(w.settingsWindow(), nullptr);
    // Read up to a marker sent after them: nothing more came.
    QCOMPARE(line.rest(), expectedBytes(test, texts));
}

// The new button opens the command-set window; its tests read the main
// screen's texts when they run and put their bytes on the stored line; a
// failed run reacts as the eleven tests do.
void TestAnamenu::commandSetWindow()
{
    PseudoTerminal line;
    QVERIFY(folder_.use(5, line.slavePath()));
    Anamenu w(folder_.path());
    w.show();
    QTest::mouseClick(w.findChild<QPushButton *>(QStringLiteral("Command3")), Qt::LeftButton);
    screens::KomutSetleri *sets = w.commandSetWindow();
    QVERIFY(sets);
    QVERIFY(QTest::qWaitForWindowExposed(sets));
    QCOMPARE(sets->windowTitle(), QStringLiteral("KOMUT SETLERİ"));

    auto *choice = sets->findChild<QComboBox *>(QStringLiteral("setler"));
    // Chosen by the item's data rather than its position, so reordering the list does not break
    // the test.
    choice->setCurrentIndex(choice->findData(QStringLiteral("utc")));
    // Typed after the command-set window is already open: the bytes below contain ÇAY only if the
    // run fetches the texts when it starts, not when the window was made.
    auto *upper = w.findChild<QLineEdit *>(QStringLiteral("musteriakrani"));
    upper->selectAll();
    QTest::keyClicks(upper, QStringLiteral("ÇAY"));
    auto *twoLines = sets->findChild<QPushButton *>(QStringLiteral("testdugmesi(1)"));
    QCOMPARE(twoLines->text(), QStringLiteral("İKİ SATIR"));
    // Button 8 exists but is hidden for this set; unused buttons are hidden rather than removed,
    // which is why the lookup result can be used directly.
    QVERIFY(!sets->findChild<QPushButton *>(QStringLiteral("testdugmesi(8)"))->isVisible());
    const QList<SeenMessage> none = answerMessages([&] { twoLines->click(); });
    QCOMPARE(none.size(), 0);
    // The explicit length 3 keeps the zero byte, which would otherwise end the string. The literal
    // is split after \xc7 because A is a hex digit and would be read as part of the escape. The
    // upper text fills 20 columns: 3 letters and 17 spaces.
    const QByteArray expected = QByteArray("\x1f\x10\x00", 3) +
                                "\xc7"
                                "AY" +
                                QByteArray(17, ' ') +
                                "\x10\x14"
                                "TOPLAM : 12,95 TL.  ";
    QCOMPARE(line.read(expected.size()), expected);
    // The bytes field shows what was sent, in hex.
    QCOMPARE(sets->findChild<QPlainTextEdit *>(QStringLiteral("baytlar"))->toPlainText(),
             QString::fromLatin1(expected.toHex(' ').toUpper()));

    // The double-line layout of the main screen is a choice too.
    choice->setCurrentIndex(choice->findData(QStringLiteral("cift")));
    QCOMPARE(sets->findChild<QPushButton *>(QStringLiteral("testdugmesi(0)"))->text(),
             QStringLiteral("ÇİFT SATIR MÜŞTERİ EKRANI"));
    // The set chosen now has no button 1 in use, so the one clicked above must have disappeared.
    QVERIFY(!twoLines->isVisible());

    // Port 5 stays the stored port but now leads to a path that does not exist, so the next run
    // fails when it opens the line.
    QVERIFY(folder_.map(5, folder_.path() + QStringLiteral("/gone")));
    const QList<SeenMessage> seen = answerMessages(
        [&] { sets->findChild<QPushButton *>(QStringLiteral("testdugmesi(0)"))->click(); });
    QCOMPARE(seen.size(), 1);
    QCOMPARE(seen[0].text, kFailure);
    QVERIFY(w.settingsWindow() && w.settingsWindow()->isVisible());
}

// The table choice is stored at once, sends the texts in the display's table
// and says which letters went out as others; a new window starts with it.
void TestAnamenu::commandSetTable()
{
    PseudoTerminal line;
    QVERIFY(folder_.use(5, line.slavePath()));
    // Built without a main screen: the first callback hands over default texts, and the second
    // does nothing.
    auto sets = std::make_unique<screens::KomutSetleri>(
        folder_.path(), [] { return display::SampleTexts{}; }, [] {});
    sets->show();
    QVERIFY(QTest::qWaitForWindowActive(sets.get()));
    auto *choice = sets->findChild<QComboBox *>(QStringLiteral("setler"));
    auto *tables = sets->findChild<QComboBox *>(QStringLiteral("tablolar"));
    auto *status = sets->findChild<QLabel *>(QStringLiteral("durum"));
    auto *letters = sets->findChild<QPushButton *>(QStringLiteral("testdugmesi(8)"));
    QVERIFY(choice && tables && status && letters);
    QCOMPARE(choice->currentData().toString(), QStringLiteral("epson"));
    QCOMPARE(tables->currentText(), QStringLiteral("WINDOWS-1254"));
    QCOMPARE(letters->text(), QStringLiteral("TÜRKÇE HARFLER"));

    // Three up the list with the keyboard: PC857.
    tables->setFocus();
    // Real key presses rather than setCurrentIndex, so the choice is made the way a user makes it.
    // The list runs upwards from WINDOWS-1254, with PC857 three places above it and PC437 two
    // places above that.
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(sets->windowHandle(), Qt::Key_Up);
    QCOMPARE(tables->currentText(), QStringLiteral("PC857"));
    // Read back from the file while the window is still open: the choice is stored as it is made,
    // without a save button or a close.
    QCOMPARE(display::storedTable(folder_.file()), codepage::Table::Pc857);

    // Pads a text with spaces to 20 bytes. The letters take 13 bytes (six, a space, six), so 7
    // spaces follow. A text longer than 20 would give a negative count and no padding.
    const auto field = [](const QByteArray &text) {
        return text + QByteArray(20 - text.size(), ' ');
    };
    QVERIFY(answerMessages([&] { QTest::mouseClick(letters, Qt::LeftButton); }).isEmpty());
    QCOMPARE(line.rest(), QByteArray("\x1b@\x1bt\x0d\x1f$\x01\x01") +
                              field("\x80\xA6\x98\x99\x9E\x9A \x87\xA7\x8D\x94\x9F\x81") +
                              "\x1f$\x01\x02" + field("TABLO: PC857"));
    // PC857 has all twelve Turkish letters, so no replacement is reported.
    QCOMPARE(status->text(), QString());

    tables->setFocus();
    QTest::keyClick(sets->windowHandle(), Qt::Key_Up);
    QTest::keyClick(sets->windowHandle(), Qt::Key_Up);
    QCOMPARE(tables->currentText(), QStringLiteral("PC437"));
    QVERIFY(answerMessages([&] { QTest::mouseClick(letters, Qt::LeftButton); }).isEmpty());
    // The length 9 is given because this prefix contains a zero byte for the table; the PC857
    // prefix above has none and can end at its terminator. Letters that PC437 lacks go out as
    // plain ones, so Ğ and İ arrive as G and I.
    QCOMPARE(line.rest(), QByteArray("\x1b@\x1bt\x00\x1f$\x01\x01", 9) +
                              field("\x80GI\x99S\x9A \x87gi\x94s\x81") + "\x1f$\x01\x02" +
                              field("TABLO: PC437"));
    // Lists just the six letters that were replaced; Ç, Ö and Ü, large and small, are in PC437 and
    // are left out.
    QCOMPARE(status->text(), QStringLiteral("PC437 TABLOSUNDA YOK: Ğ→G İ→I Ş→S ğ→g ı→i ş→s"));

    // The first window goes before the second is made, so the table can only come from the stored
    // settings.
    sets.reset();
    screens::KomutSetleri again(
        folder_.path(), [] { return display::SampleTexts{}; }, [] {});
    QCOMPARE(again.findChild<QComboBox *>(QStringLiteral("tablolar"))->currentText(),
             QStringLiteral("PC437"));
}

void TestAnamenu::failureShowsMessageThenSettings_data()
{
    QTest::addColumn<int>("test");
    for (int t = 0; t < display::kTestCount; ++t)
        QTest::addRow("musteriekrani%d", t + 1) << t;
}

void TestAnamenu::failureShowsMessageThenSettings()
{
    QFETCH(int, test);
    Anamenu w(folder_.path()); // no settings file
    w.show();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    const QList<SeenMessage> seen = answerMessages([&] {
        w.findChild<QPushButton *>(QStringLiteral("musteriekrani%1").arg(test + 1))->click();
    });
    QCOMPARE(seen.size(), 1);
    QCOMPARE(seen[0].text, kFailure);
    QCOMPARE(seen[0].title, QStringLiteral("TEST PROGRAMI"));
    QCOMPARE(seen[0].icon, QMessageBox::NoIcon);
    QCOMPARE(seen[0].buttons, 1);
    // The box has to be modal to the application, while the settings window that follows has no
    // parent and is not modal, so the main screen stays usable beside it.
    QVERIFY(seen[0].applicationModal);
    MusteriEkranAyar *ayar = w.settingsWindow();
    QVERIFY(ayar);
    QVERIFY(ayar->isVisible());
    QVERIFY(QTest::qWaitForWindowActive(ayar));
    QCOMPARE(ayar->parentWidget(), nullptr);
    QVERIFY(!ayar->isModal());
}

void TestAnamenu::failureNamesItsCause_data()
{
    // The texts in this column are labels that the test turns into a set-up; only "abc" is itself
    // stored, as the port. An empty label stores nothing at all.
    QTest::addColumn<QString>("line"); // what stands at port 4
    QTest::addColumn<bool>("fromCommandSets");
    QTest::addColumn<QString>("cause"); // %1: the holder's process
    QTest::newRow("nothing stored") << "" << false << "KAYITLI PORT YOK";
    QTest::newRow("no port number") << "abc" << false << "KAYITLI PORT GEÇERSİZ";
    QTest::newRow("device absent") << "absent" << false << "COM4: YOK";
    QTest::newRow("line takes nothing") << "held" << false << "COM4: HAT 1 SANİYEDİR BAYT ALMIYOR";
    QTest::newRow("far side hangs up") << "hung up" << false << "COM4: BAĞLANTI KOPTU";
    QTest::newRow("in use") << "in use" << false << "COM4: BAŞKA BİR PROGRAM KULLANIYOR (süreç %1)";
    QTest::newRow("the system console") << "console" << false << "COM4: SİSTEM KONSOLU, AÇILMAZ";
    QTest::newRow("no permission") << "refused" << false << "COM4: İZİN YOK (dialout grubu)";
    QTest::newRow("in use, command-set window")
        << "in use" << true << "COM4: BAŞKA BİR PROGRAM KULLANIYOR (süreç %1)";
    QTest::newRow("line takes nothing, command-set window")
        << "held" << true << "COM4: HAT 1 SANİYEDİR BAYT ALMIYOR";
}

// After the fixed failure box, the settings window that opens says what
// failed and where; the command-set window says it on its own status line.
void TestAnamenu::failureNamesItsCause()
{
    QFETCH(QString, line);
    QFETCH(bool, fromCommandSets);
    QFETCH(QString, cause);
    PseudoTerminal pty;
    std::optional<PortHolder> holder;
    // Declared after the terminal and before the object that installs them: locals are destroyed
    // in reverse order, so the hooks are uninstalled before they and the terminal they refer to go
    // away.
    LineHooks hooks;
    HookedLines hooked(hooks);
    QString device = pty.slavePath();
    if (line == u"absent")
        device = folder_.path() + QStringLiteral("/absent");
    if (line == u"console") {
        // The console depends on the machine; without one this row fails and gives the reason
        // rather than passing untested.
        QString why;
        device = serialConsole(why);
        QVERIFY2(!device.isEmpty(), qPrintable(why));
    }
    if (line == u"abc")
        QVERIFY(folder_.store(line, QStringLiteral("9600")));
    else if (!line.isEmpty())
        QVERIFY(folder_.use(4, device));
    // The terminal stays open but its output is stopped, so the open succeeds and the failure
    // comes from bytes that are not taken.
    if (line == u"held")
        pty.stopOutput(true);
    if (line == u"hung up") // the far side goes once the port is open
        hooks.afterOpen = [&pty] { pty.closeMaster(); };
    if (line == u"refused") // as a device of a group this user is not in answers
        hooks.openAnswer = [](const QString &) {
            return display::SerialLine::Result::PermissionDenied;
        };
    if (line == u"in use") {
        // A separate process is needed because the message names the holder's process number. It
        // is filled into %1 only now, since it is not known when the rows are made.
        holder.emplace(pty.slavePath());
        QVERIFY(holder->holding());
        cause = cause.arg(holder->pid());
    }
    Anamenu w(folder_.path());
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QWidget *from = &w;
    // On the main screen the run is started by a layout button; from the command-set window it is
    // the first button of the set selected at the start.
    const char *test = "musteriekrani5";
    if (fromCommandSets) {
        QTest::mouseClick(button(&w, "Command3"), Qt::LeftButton);
        from = w.commandSetWindow();
        QVERIFY(from);
        test = "testdugmesi(0)";
    }
    const QList<SeenMessage> seen =
        answerMessages([&] { QTest::mouseClick(button(from, test), Qt::LeftButton); });
    QCOMPARE(seen.size(), 1);
    QCOMPARE(seen[0].text, kFailure);
    MusteriEkranAyar *ayar = w.settingsWindow();
    QVERIFY(ayar);
    // The settings window says it, and so does the command-set window's
    // own status line.
    for (QWidget *window : {static_cast<QWidget *>(ayar), fromCommandSets ? from : nullptr}) {
        if (!window)
            continue;
        auto *said = window->findChild<QLabel *>(QStringLiteral("durum"));
        QVERIFY(said);
        QCOMPARE(said->text(), cause);
    }
}

void TestAnamenu::failureKeepsOpenSettingsScreen()
{
    Anamenu w(folder_.path());
    w.show();
    button(&w, "Command2")->click();
    MusteriEkranAyar *ayar = w.settingsWindow();
    QVERIFY(ayar);
    auto *ports = ayar->findChild<QComboBox *>(QStringLiteral("teraziport"));
    auto *speeds = ayar->findChild<QComboBox *>(QStringLiteral("terazihiz"));
    // Picked but not saved. The list starts at port 1, so index 6 is port 7; these choices survive
    // below only if the failure reuses the open window.
    ports->setCurrentIndex(6);
    speeds->setCurrentIndex(2);
    w.activateWindow();
    // Nothing is stored, so this run fails for lack of a port although one is selected in the
    // settings window.
    const QList<SeenMessage> seen = answerMessages([&] { button(&w, "musteriekrani5")->click(); });
    QCOMPARE(seen.size(), 1);
    QCOMPARE(w.settingsWindow(), ayar); // the same screen, not loaded again
    QCOMPARE(ports->currentText(), QStringLiteral("7"));
    QCOMPARE(speeds->currentText(), QStringLiteral("4800"));
    QVERIFY(QTest::qWaitForWindowActive(ayar));
}

void TestAnamenu::command2LoadsOnlyOnce()
{
    QVERIFY(folder_.store(QStringLiteral("3"), QStringLiteral("19200")));
    Anamenu w(folder_.path());
    w.show();
    button(&w, "Command2")->click();
    // A QPointer turns null when the window is deleted, which is how the unloading is noticed
    // further down.
    QPointer<MusteriEkranAyar> first = w.settingsWindow();
    auto *ports = first->findChild<QComboBox *>(QStringLiteral("teraziport"));
    QCOMPARE(ports->currentText(), QStringLiteral("3"));
    // Index 9 is port 10. It stays unsaved: the second press must keep it, and the window made
    // after the close must show the stored 3 again.
    ports->setCurrentIndex(9);
    button(&w, "Command2")->click();
    QCOMPARE(w.settingsWindow(), first.data());
    QCOMPARE(ports->currentText(), QStringLiteral("10"));

    // Closed, it is unloaded; the next showing starts from the stored values.
    first->close();
    // Waits rather than checking once, because the deletion may come only after control returns to
    // the event loop.
    QTRY_VERIFY(first.isNull());
    QCOMPARE(w.settingsWindow(), nullptr);
    button(&w, "Command2")->click();
    QVERIFY(w.settingsWindow());
    QCOMPARE(
        w.settingsWindow()->findChild<QComboBox *>(QStringLiteral("teraziport"))->currentText(),
        QStringLiteral("3"));
}

void TestAnamenu::vkCommand1EndsAtOnce()
{
    Anamenu w(folder_.path());
    w.show();
    button(&w, "Command2")->click();
    MusteriEkranAyar *ayar = w.settingsWindow();
    CloseCounter counter;
    w.installEventFilter(&counter);
    ayar->installEventFilter(&counter);
    // Space presses the focused button, which at start is KAPAT.
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    QCOMPARE(QApplication::focusWidget(), button(&w, "vkCommand1"));
    // Queued so that the key arrives while the loop is running; quitting a loop that has not
    // started yet would have no effect.
    QTimer::singleShot(0, [&] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space); });
    const std::optional<int> code = runEventLoop();
    QVERIFY2(code, "the program did not end: Space on KAPAT never quit it");
    QCOMPARE(*code, 0);
    // KAPAT ends the program without sending a close event to either window, so code placed in a
    // close handler does not run on this path.
    QCOMPARE(counter.closes, 0);
    QVERIFY(!QFile::exists(folder_.file()));
}

void TestAnamenu::closingMainEndsTheProgram()
{
    auto w = std::make_unique<Anamenu>(folder_.path());
    w->show();
    button(w.get(), "Command2")->click();
    button(w.get(), "Command3")->click();
    // Both windows are followed through QPointers, as w.reset() below is expected to delete them
    // and plain pointers would dangle.
    QPointer<MusteriEkranAyar> ayar = w->settingsWindow();
    QPointer<KomutSetleri> komut = w->commandSetWindow();
    QVERIFY(ayar && komut);
    // Inside the program's event loop, as the frame's close button does: the
    // loop ends with the program's normal code, the other windows still open.
    QTimer::singleShot(0, w.get(), [&] { w->close(); });
    const std::optional<int> code = runEventLoop();
    QVERIFY2(code, "the program did not end when its main window was closed");
    QCOMPARE(*code, 0);
    // The command-set window goes with the main window; nothing was saved.
    w.reset();
    QVERIFY(komut.isNull());
    QVERIFY(ayar.isNull());
    QVERIFY(!QFile::exists(folder_.file()));
}

void TestAnamenu::tableFaultsStopAtOnce_data()
{
    QTest::addColumn<QString>("fault");
    QTest::newRow("unknown parent") << "parent";
    QTest::newRow("unknown name") << "name";
    QTest::newRow("control of another kind") << "kind";
    QTest::newRow("unknown name in the focus order") << "focus";
}

void TestAnamenu::tableFaultsStopAtOnce()
{
    // Each row picks one fault: kOrphan names a parent that is in no row of the table, "cancel" is
    // in neither table, and "ok" is a button that gets asked for as a line edit.
    QFETCH(QString, fault);
    using namespace screens;
    static constexpr Control kTable[] = {
        {"Frame", Kind::Frame, "", 0, 0, 300, 300},
        {"ok", Kind::Button, "OK", 15, 15, 150, 150, 0, {}, "Frame"},
    };
    static constexpr Control kOrphan[] = {
        {"ok", Kind::Button, "OK", 15, 15, 150, 150, 0, {}, "Frme"},
    };
    static constexpr const char *kOrder[] = {"ok", "cancel"};
    // A mistyped name stops the program where it is made, not later as a
    // null pointer: the child shows it.
    const pid_t child = ::fork();
    if (child == 0) {
        // The plain handlers: no test report or stack trace from the child.
        qInstallMessageHandler(nullptr);
        ::signal(SIGABRT, SIG_DFL);
        // Made in the child, so the parent's widgets play no part in the fault.
        QWidget form;
        if (fault == u"parent") {
            buildControls(&form, kOrphan);
        } else {
            const Controls c = buildControls(&form, kTable);
            if (fault == u"name")
                control<QPushButton>(c, "cancel");
            else if (fault == u"kind")
                control<QLineEdit>(c, "ok");
            else
                setFocusOrder(c, kOrder);
        }
        ::_exit(0);
    }
    int status = 0;
    QCOMPARE(::waitpid(child, &status, 0), child);
    // Ending by a signal is not enough: a null pointer used later would end in SIGSEGV, and only
    // SIGABRT shows a deliberate stop.
    QVERIFY2(WIFSIGNALED(status) && WTERMSIG(status) == SIGABRT,
             qPrintable(QString::number(status)));
}

// Supplies main with an application object, which must exist before a widget is made. The moc
// include after it is needed because the Q_OBJECT class is defined in a source file, not a header.
QTEST_MAIN(TestAnamenu)
#include "tst_anamenu.moc"
