/*
 * Runs the virtual display program as a real process and checks it from outside: what it prints,
 * its exit codes, and the link, lock file and settings it leaves behind. A typical test starts the
 * display on a link in a temporary settings folder, maps port 1 to that link, sends through
 * MSComm, and waits for the printed picture of the display. Others call the store and take-back
 * functions directly on a settings file, or run the program against paths it must refuse. The
 * display has to be up before anything is sent, and a link or settings file is judged only after
 * the process has ended or said what it did.
 */
#include "asuser.h"
#include "display/commandsets.h"
#include "display/portmap.h"
#include "display/testrun.h"
#include "removetree.h"
#include "savebetween.h"
#include "settings/codepage.h"
#include "setup.h"
#include "smalldisk.h"
#include "support.h"
#include "virtualdisplay.h"

#include <QFileInfo>
#include <QProcess>

#include <csignal>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/stat.h>

using namespace display;

namespace {

// One row of the 20-column display with nothing on it, in the printed form: the bars mark the
// edges, so trailing blanks count in a comparison.
const QString kBlank20 = QStringLiteral("|                    |");

// Sends raw bytes through the link, as another program would.
void sendRaw(const QString &folder, const QByteArray &bytes)
{
    // Port 1 must already be mapped to the display's link in this folder, so callers run
    // folder.use(1, link) first.
    MSComm comm(display::portsFrom(folder));
    // Latin-1 turns each byte into the character of the same number, so control bytes such as 1B
    // keep their value in the text handed on.
    sendPass(comm, 1, QStringLiteral("9600,N,8,1"), QString::fromLatin1(bytes));
}

// A copy of the display beside a settings file of its own, which --configure
// writes.
QString programIn(const SettingsFolder &folder)
{
    // The tests that use --configure look for the stored port in folder.file(), which works
    // because the program writes its settings beside its own binary.
    const QString program = folder.path() + QStringLiteral("/sanalekran");
    // QFile::copy never overwrites and keeps the permissions, so the copy can be run. A failed
    // copy gives an empty string, which callers must check before starting it.
    return QFile::copy(QStringLiteral(SANALEKRAN_PATH), program) ? program : QString();
}

// What is at a path, without following a link: kind, link target, content.
QString describe(const QString &path)
{
    // The link test has to come first: isDir() and open() follow links, so a link to a folder
    // would pass for a folder, and opening a link to a FIFO would block until a writer came.
    const QFileInfo info(path);
    if (info.isSymLink())
        return QStringLiteral("link to ") + info.symLinkTarget();
    if (info.isDir())
        return QStringLiteral("folder");
    // A path that exists but cannot be opened also reads as "nothing", so compare results only for
    // paths this user may read.
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("nothing");
    return QStringLiteral("file ") + QString::fromLatin1(f.readAll());
}

} // namespace

// Qt Test calls the private slots in the order declared, and x_data() fills the rows that x()
// fetches. A failed QVERIFY or QCOMPARE returns from the function at once, so cleanup must hang on
// destructors of locals and not on lines at the end of a test.
class TestSanalekran : public QObject {
    Q_OBJECT
private slots:
    void layouts_data();
    void layouts();
    void linkRemovedOnSigterm();
    void refusesToReplaceAFile();
    void storesPortOnlyWhenNone();
    void linkPathMustReadBack_data();
    void linkPathMustReadBack();
    void configureOnFullDisk();
    void takeBackKeepsASaveMadeMeanwhile();
    void secondInstanceLeavesTheFirstAlone();
    void portTakenBackAtTheEnd_data();
    void portTakenBackAtTheEnd();
    void killedSenderLocksNobodyOut();
    void idleHolderKeepsItsHold_data();
    void idleHolderKeepsItsHold();
    void deadDisplayNeverBlocks();
    void linkLeavesOthersAlone_data();
    void linkLeavesOthersAlone();
    void folderRepointedMeanwhile();
    void lockFileWithTwoNamesRefused();
    void configureStoresAbsoluteLink();
    void oddProgramFolder();
    void everyEndingCleansUp_data();
    void everyEndingCleansUp();
    void emulations_data();
    void emulations();
    void tableOption_data();
    void tableOption();
};

void TestSanalekran::layouts_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<int>("test");
    QTest::addColumn<QStringList>("state"); // empty: the display does not change

    // An empty list marks a test the eight-digit display must ignore; layouts() then takes its
    // other branch and proves that nothing was printed.
    const QStringList none;
    // The entries stand in the order of kTests, 11 of them, and the loop indexes by test number up
    // to kTestCount, so a new test needs an entry here and in vfd. Index 4 gives "|   123.95|",
    // which is why tests further down send test 4 and wait for exactly that picture.
    const QStringList led[] = {none, none, none, none, {"|   123.95|"}, {"| 123.95  |"}, none,
                               none, none, none, none};
    for (int t = 0; t < kTestCount; ++t)
        QTest::addRow("led8 %s", kTests[std::size_t(t)].name) << "led8" << t << led[t];

    const QString upper = QStringLiteral("|123.95              |");
    // Here the letters Hex$( ) are shown as plain text and not turned into control bytes. The text
    // Hex$(1B)Hex$(51)Hex$(41)123.95Hex$(0D) has 38 characters: the first 20 fill the upper row,
    // and the other 18 go on below with two blanks after them.
    const QString hexUpper = QStringLiteral("|Hex$(1B)Hex$(51)Hex$|");
    // Each entry is the whole display, upper row then lower row, 20 cells each. The seventh fills
    // all 40 cells: the row ends after the third Hex$ and its (37) starts the next one.
    const QStringList vfd[] = {
        {"|ULKER KEK 3,65 TL.  |", "|TOPLAM : 12,95 TL.  |"},
        {upper, kBlank20},
        {"|-123.95--           |", kBlank20},
        {upper, kBlank20},
        {upper, kBlank20},
        {upper, kBlank20},
        {"|Hex$(2E)Hex$(37)Hex$|", "|(37)Hex$(0D)Hex$(37)|"},
        {hexUpper, "|(41)123.95Hex$(0D)  |"},
        {hexUpper, "|(41)123.95  Hex$(0D)|"},
        {hexUpper, "|(41)123.95Hex$(0D)  |"},
        {hexUpper, "|(41)123.95Hex$(0D)  |"},
    };
    for (int t = 0; t < kTestCount; ++t)
        QTest::addRow("vfd2x20 %s", kTests[std::size_t(t)].name) << "vfd2x20" << t << vfd[t];
}

void TestSanalekran::layouts()
{
    QFETCH(QString, model);
    QFETCH(int, test);
    QFETCH(QStringList, state);
    SettingsFolder folder;
    const QString link = folder.path() + QStringLiteral("/ekran.tty");
    // The display comes first because it makes the link; only then is port 1 mapped to the link
    // and the sender opened on it.
    VirtualDisplay display(model, link);
    QVERIFY(display.started());
    QVERIFY(folder.use(1, link));

    MSComm comm(display::portsFrom(folder.path()));
    const RunResult r = runTest(test, SampleTexts{}, comm, folder.path());
    QVERIFY2(r.done, qPrintable(r.cause));
    // A change can be waited for, but the absence of one cannot, so an empty state needs the
    // marker sent below.
    if (!state.isEmpty()) {
        QVERIFY2(display.waitFor(state), qPrintable(display.printed().join(u'\n')));
        return;
    }
    // Nothing may change: a lamp sent afterwards is the first change printed.
    sendRaw(folder.path(), "\x1bs1");
    QVERIFY2(display.waitFor({"|        | FİYAT"}), qPrintable(display.printed().join(u'\n')));
    // The line keeps the order of the bytes, so anything the test itself had changed would be
    // printed before the lamp. The full list must therefore hold this one entry and no other.
    QCOMPARE(display.printed(), QStringList{"|        | FİYAT"});
}

void TestSanalekran::linkRemovedOnSigterm()
{
    SettingsFolder folder;
    const QString link = folder.path() + QStringLiteral("/ekran.tty");
    auto display = std::make_unique<VirtualDisplay>(QStringLiteral("led8"), link);
    QVERIFY(display->started());
    QVERIFY(QFileInfo(link).isSymLink());
    // The link leads to the slave side of a pseudo-terminal, which is what a sender opens as its
    // serial port.
    const QString device = QFileInfo(link).symLinkTarget();
    QVERIFY(device.startsWith(u"/dev/pts/"));
    display->process().terminate(); // SIGTERM
    QVERIFY(display->process().waitForFinished(5000));
    // An unhandled SIGTERM would show as CrashExit, so a normal exit with code 0 proves that the
    // program caught the signal and left in its own way.
    QCOMPARE(display->process().exitStatus(), QProcess::NormalExit);
    QCOMPARE(display->process().exitCode(), 0);
    // Both checks are needed: exists() follows links and says false for a link whose terminal has
    // gone, so only isSymLink() sees a link left behind, while exists() sees anything else at the
    // path.
    QVERIFY(!QFileInfo(link).isSymLink());
    QVERIFY(!QFileInfo::exists(link));
}

void TestSanalekran::refusesToReplaceAFile()
{
    SettingsFolder folder;
    const QString path = folder.path() + QStringLiteral("/notes.txt");
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("mine");
    f.close();
    QProcess p;
    p.start(QStringLiteral(SANALEKRAN_PATH),
            {QStringLiteral("--headless"), QStringLiteral("--link"), path});
    QVERIFY(p.waitForFinished(5000));
    // Exit code 1 means the link could not be taken; the unknown model further down gives 2. The
    // two codes keep a refused path apart from a wrong command line.
    QCOMPARE(p.exitCode(), 1);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("mine"));

    p.start(QStringLiteral(SANALEKRAN_PATH), {QStringLiteral("--model"), QStringLiteral("lcd")});
    QVERIFY(p.waitForFinished(5000));
    QCOMPARE(p.exitCode(), 2);
}

void TestSanalekran::storesPortOnlyWhenNone()
{
    SettingsFolder folder;
    const QString link = folder.path() + QStringLiteral("/ekran.tty");
    // With no port stored, one call writes three things that the next lines read back: the port
    // number, the speed 9600, and the device that number stands for.
    const StoreResult said = storeAsPortIfNone(folder.file(), link);
    QCOMPARE(said.outcome, StoreResult::Stored);
    const QString port =
        ayarmodul::ayaroku(QStringLiteral("ayar"), QStringLiteral("teraziport"), folder.file());
    QVERIFY2(!port.isEmpty(), qPrintable(said.message));
    QCOMPARE(ayarmodul::ayaroku(QStringLiteral("ayar"), QStringLiteral("terazihiz"), folder.file()),
             QStringLiteral("9600"));
    QCOMPARE(portDevice(port.toInt(), folder.file()), link);
    // The number was free: no system port of this machine has it.
    SettingsFolder empty;
    QCOMPARE(portDevice(port.toInt(), empty.file()), QString());

    // A stored port is never replaced.
    SettingsFolder user;
    // With port 3 at speed 19200 already there, the call must answer Kept and change nothing. The
    // last check makes sure that no device was written for com3 either, which would have sent the
    // user's own port to the display.
    QVERIFY(user.store(QStringLiteral("3"), QStringLiteral("19200")));
    QCOMPARE(storeAsPortIfNone(user.file(), link).outcome, StoreResult::Kept);
    QCOMPARE(ayarmodul::ayaroku(QStringLiteral("ayar"), QStringLiteral("teraziport"), user.file()),
             QStringLiteral("3"));
    QCOMPARE(ayarmodul::ayaroku(QStringLiteral("portlar"), QStringLiteral("com3"), user.file()),
             QString());
}

void TestSanalekran::linkPathMustReadBack_data()
{
    // The display starts on all of these names; what differs is whether the settings file can hold
    // the path so that it reads back the same. A path that would come back changed must not be
    // stored at all.
    QTest::addColumn<QString>("folderName");
    QTest::addColumn<bool>("stored");
    QTest::newRow("Turkish letters") << QStringLiteral("çalışma ĞÜŞİÖÇ") << true;
    QTest::newRow("Hungarian ő") << QStringLiteral("kő") << false;
    QTest::newRow("Chinese") << QStringLiteral("测试") << false;
    QTest::newRow("emoji") << QStringLiteral("😀") << false;
    // A single name of 240 letters is still allowed on Linux. With its slash and "/sanalekran.tty"
    // it makes 1 + 240 + 15 = 256 bytes, so the path is over 254 whatever the temporary folder is
    // called.
    QTest::newRow("path over 254 bytes") << QString(240, u'a') << false;
}

void TestSanalekran::linkPathMustReadBack()
{
    QFETCH(QString, folderName);
    QFETCH(bool, stored);
    SettingsFolder folder;
    QVERIFY(QDir(folder.path()).mkdir(folderName));
    const QString link = folder.path() + u'/' + folderName + QStringLiteral("/sanalekran.tty");
    VirtualDisplay display(QStringLiteral("led8"), link);
    QVERIFY(display.started());

    const StoreResult r = storeAsPortIfNone(folder.file(), link);
    const QString port =
        ayarmodul::ayaroku(QStringLiteral("ayar"), QStringLiteral("teraziport"), folder.file());
    // A refusal must be complete: no port, no message that claims one, and not even an empty
    // settings file created on the way.
    if (!stored) {
        QCOMPARE(r.outcome, StoreResult::Failed);
        QVERIFY2(!r.message.contains(u"stored port"), qPrintable(r.message));
        QCOMPARE(port, QString());
        QVERIFY(!QFileInfo::exists(folder.file()));
        return;
    }
    QCOMPARE(r.outcome, StoreResult::Stored);
    QCOMPARE(portDevice(port.toInt(), folder.file()), link);
    // The stored port is now used as a till would use it. The test sends by the settings that were
    // just written, without folder.use(), so the stored path must really lead to the display.
    MSComm comm(display::portsFrom(folder.path()));
    QVERIFY(runTest(4, SampleTexts{}, comm, folder.path()).done);
    QVERIFY2(display.waitFor({"|   123.95|"}), qPrintable(display.printed().join(u'\n')));
}

void TestSanalekran::configureOnFullDisk()
{
    SmallDisk disk;
    if (!disk.ready())
        QFAIL(qPrintable(disk.reason()));
    const QString file = ayarmodul::ayaryolu(disk.path());
    // The file holds no port, so the call has to try to write and cannot answer Kept. Its comment
    // line and other section show whether a failed write cuts or reorders what was there.
    const QByteArray before = "; notes\r\n[ekran]\r\nmodel=led8\r\n";
    {
        // The inner scope closes the file, and so flushes it, before the disk is filled; otherwise
        // the content itself might find no room.
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QCOMPARE(f.write(before), before.size());
    }
    QVERIFY(disk.fill());
    const StoreResult r = storeAsPortIfNone(file, disk.path() + QStringLiteral("/ekran.tty"));
    QCOMPARE(r.outcome, StoreResult::Failed);
    QVERIFY2(r.message.startsWith(u"could not store"), qPrintable(r.message));
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // A store that fails for lack of space must leave the old file byte for byte, so the settings
    // may not be emptied before the new content is known to be written.
    QCOMPARE(f.readAll(), before);
}

void TestSanalekran::portTakenBackAtTheEnd_data()
{
    QTest::addColumn<QByteArray>("found"); // "-": no file
    QTest::addColumn<QString>("meanwhile");
    QTest::addColumn<QString>("port"); // stored port at the end; "ours": the one stored
    // The file after another value changed meanwhile: what the display added
    // is taken away, not left empty.
    QTest::addColumn<QByteArray>("left");
    QTest::newRow("no file: none again") << QByteArray("-") << ""
                                         << "" << QByteArray();
    QTest::newRow("a file with a speed: byte for byte")
        << QByteArray("; mine\r\n[ayar]\r\nterazihiz=19200\r\n") << ""
        << "" << QByteArray();
    QTest::newRow("the operator saved port 3: it stays") << QByteArray("-") << "save 3"
                                                         << "3" << QByteArray();
    QTest::newRow("another value changed: our keys go, the change stays")
        << QByteArray("-") << "other"
        << "" << QByteArray("[ekran]\r\nmodel=led8\r\n");
    // A key that was there before goes back to its old value, even an empty one, while a key the
    // store added disappears with its section. Here teraziport= counts as no port, so the store
    // fills it; the take-back empties it again, keeps 19200 and leaves the new [ekran] section
    // alone.
    QTest::newRow("another value changed: an empty port stays empty, a speed stays")
        << QByteArray("[ayar]\r\nteraziport=\r\nterazihiz=19200\r\n") << "other"
        << ""
        << QByteArray("[ayar]\r\nteraziport=\r\nterazihiz=19200\r\n[ekran]\r\nmodel=led8\r\n");
}

void TestSanalekran::portTakenBackAtTheEnd()
{
    QFETCH(QByteArray, found);
    QFETCH(QString, meanwhile);
    QFETCH(QString, port);
    SettingsFolder folder;
    // The scope closes the file, which writes out QFile's buffer, before storeAsPortIfNone() reads
    // it. For "-" no file is made, and the store has to create one.
    if (found != "-") {
        QFile f(folder.file());
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(found);
    }
    const QString link = folder.path() + QStringLiteral("/ekran.tty");
    const StoreResult stored = storeAsPortIfNone(folder.file(), link);
    QCOMPARE(stored.outcome, StoreResult::Stored);
    if (meanwhile == u"save 3")
        QVERIFY(folder.set(QStringLiteral("teraziport"), QStringLiteral("3")));
    else if (meanwhile == u"other")
        QVERIFY(ayarmodul::ayaryaz(QStringLiteral("ekran"), QStringLiteral("model"),
                                   QStringLiteral("led8"), folder.file()));

    // The take-back gets the same file and link as the store, and the result the store returned.
    // What happened in between is found only by reading the file again.
    takeBackPort(folder.file(), link, stored);
    QCOMPARE(
        ayarmodul::ayaroku(QStringLiteral("ayar"), QStringLiteral("teraziport"), folder.file()),
        port);
    // With nothing changed meanwhile the strictest rule holds: a file that was created is deleted,
    // and one that was there has its exact old bytes, comments and line ends included.
    if (meanwhile.isEmpty()) {
        QFile f(folder.file());
        if (found == "-") {
            QVERIFY(!f.exists());
        } else {
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(f.readAll(), found);
        }
    }
    if (meanwhile == u"other") {
        QFETCH(QByteArray, left);
        QFile f(folder.file());
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), left);
    }
}

// KAYDET in the window while the virtual display takes its port back,
// between the take-back's read of the file and its replacement: the port
// and speed the operator saved stay.
void TestSanalekran::takeBackKeepsASaveMadeMeanwhile()
{
    SettingsFolder folder;
    const QString link = folder.path() + QStringLiteral("/ekran.tty");
    const StoreResult stored = storeAsPortIfNone(folder.file(), link);
    QCOMPARE(stored.outcome, StoreResult::Stored);
    // The callback writes this flag by reference, so it may be read only after save.finish().
    bool saved = false;
    // The save has to fall after takeBackPort() has read the file and before it replaces it. A
    // take-back that wrote its earlier reading would lose port 5 and speed 19200, and 19200
    // differs from the 9600 the store wrote, so the loss would show.
    SaveBetween save([&] {
        saved = ayarmodul::storeValues(
            {{QStringLiteral("ayar"), QStringLiteral("teraziport"), QStringLiteral("5")},
             {QStringLiteral("ayar"), QStringLiteral("terazihiz"), QStringLiteral("19200")}},
            folder.file());
    });
    const QString said = takeBackPort(folder.file(), link, stored);
    save.finish();
    // Shows that the save really began inside the window; if it did not, the checks below say
    // nothing about the race.
    QVERIFY(save.started());
    QVERIFY(saved);
    QCOMPARE(
        ayarmodul::ayaroku(QStringLiteral("ayar"), QStringLiteral("teraziport"), folder.file()),
        QStringLiteral("5"));
    QCOMPARE(ayarmodul::ayaroku(QStringLiteral("ayar"), QStringLiteral("terazihiz"), folder.file()),
             QStringLiteral("19200"));
    QVERIFY2(!said.isEmpty(), "the take-back said nothing");
}

void TestSanalekran::secondInstanceLeavesTheFirstAlone()
{
    SettingsFolder folder;
    const QString link = folder.path() + QStringLiteral("/ekran.tty");
    VirtualDisplay first(QStringLiteral("led8"), link);
    QVERIFY(first.started());
    // Remembered so that a link replaced by the second instance shows: it would point at another
    // terminal.
    const QString device = QFileInfo(link).symLinkTarget();

    QProcess second;
    second.start(QStringLiteral(SANALEKRAN_PATH),
                 {QStringLiteral("--headless"), QStringLiteral("--link"), link});
    QVERIFY(second.waitForFinished(10000));
    QCOMPARE(second.exitCode(), 1);
    QVERIFY2(second.readAllStandardError().contains("another virtual display serves this link"),
             "no reason given");
    QCOMPARE(QFileInfo(link).symLinkTarget(), device);

    QVERIFY(folder.use(1, link));
    MSComm comm(display::portsFrom(folder.path()));
    QVERIFY(runTest(4, SampleTexts{}, comm, folder.path()).done);
    // An unchanged link is not enough, since the first display could have lost its line; a full
    // run through it shows that it still serves.
    QVERIFY2(first.waitFor({"|   123.95|"}), qPrintable(first.printed().join(u'\n')));
}

void TestSanalekran::killedSenderLocksNobodyOut()
{
    // Display, senders and settings all belong to one ordinary user.
    SettingsFolder folder;
    // The test may run as root while the sender gives up its rights, so the folder is opened to
    // everybody; otherwise that user could not reach the settings or create files here.
    QVERIFY(::chmod(QFile::encodeName(folder.path()).constData(), 0777) == 0);
    const QString link = folder.path() + QStringLiteral("/ekran.tty");
    VirtualDisplay display(QStringLiteral("led8"), link, true);
    QVERIFY(display.started());
    QVERIFY(folder.use(1, link));

    // A sender that opens the line (exclusive mode, lock file) and dies.
    Holder sender([&] {
        // Only root can change user; an ordinary user goes on as himself. Giving up root matters
        // because Linux lets a privileged process open a terminal in exclusive mode, and the lock
        // under test would then have no effect.
        if (::geteuid() == 0 && !becomeUser(kNobody, kNogroup))
            return false;
        // Left undeleted on purpose: a local MSComm would close the port when the lambda returns,
        // and the holder would hold nothing. The same goes for the holders in the next test.
        auto *comm = new MSComm(display::portsFrom(folder.path()));
        comm->setCommPort(1);
        comm->setPortOpen(true);
        return comm->portOpen();
    });
    QVERIFY(sender.holding());
    // The kill gives the sender no chance to close the port or remove its lock file, so both marks
    // stay behind for the display to deal with.
    sender.kill();

    // The display clears the mark the dead sender left, and the next ordinary
    // user's run reaches it.
    QVERIFY(display.waitForError("released it"));
    // The run happens in a child process, where a failed check could not reach this test, so the
    // child sends back "done" or the cause as bytes for the parent to compare.
    const ChildResult next = runAsNobody([&] {
        MSComm comm(display::portsFrom(folder.path()));
        const RunResult r = runTest(4, SampleTexts{}, comm, folder.path());
        return r.done ? QByteArray("done") : r.cause.toUtf8();
    });
    QVERIFY(next.ran);
    QCOMPARE(next.output, QByteArray("done"));
    QVERIFY2(display.waitFor({"|   123.95|"}), qPrintable(display.printed().join(u'\n')));
}

void TestSanalekran::idleHolderKeepsItsHold_data()
{
    QTest::addColumn<QString>("holder");
    // These are three ways to hold the line, each leaving different marks. The display has to
    // respect them all while the holder lives; a value other than "ours" or "qt" takes the plain
    // open.
    QTest::newRow("this tool's control: lock file and flock") << "ours";
    QTest::newRow("Qt on the device: lock file") << "qt";
    QTest::newRow("a plain open in exclusive mode") << "plain";
}

// A live program that holds the line in exclusive mode and says nothing for
// a while keeps its hold; once it lets go, the next sender gets through.
void TestSanalekran::idleHolderKeepsItsHold()
{
    QFETCH(QString, holder);
    SettingsFolder folder;
    QVERIFY(::chmod(QFile::encodeName(folder.path()).constData(), 0777) == 0);
    const QString link = folder.path() + QStringLiteral("/ekran.tty");
    VirtualDisplay display(QStringLiteral("led8"), link, true);
    QVERIFY(display.started());
    QVERIFY(folder.use(1, link));
    const QString device = QFileInfo(link).symLinkTarget();

    Holder idle([&] {
        // A change of user clears the process's dumpable flag, and its entries in /proc then
        // belong to root, where another process of the same user cannot read which files it has
        // open. The prctl call below sets the flag again.
        if (::geteuid() == 0 && !becomeUser(kNobody, kNogroup))
            return false;
        // Looked at as a program this user started is.
        ::prctl(PR_SET_DUMPABLE, 1);
        if (holder == u"ours") {
            auto *comm = new MSComm(display::portsFrom(folder.path()));
            comm->setCommPort(1);
            comm->setPortOpen(true);
            return comm->portOpen();
        }
        if (holder == u"qt")
            return (new QSerialPort(device))->open(QIODevice::ReadWrite);
        // O_NOCTTY keeps the terminal from becoming the controlling one of this process. TIOCEXCL
        // makes later opens by ordinary users fail, and the descriptor stays open because nothing
        // closes it.
        const int fd = ::open(QFile::encodeName(device).constData(), O_RDWR | O_NOCTTY);
        return fd >= 0 && ::ioctl(fd, TIOCEXCL) == 0;
    });
    QVERIFY(idle.holding());
    // Several of the display's looks at the line go by.
    QVERIFY(!display.waitForError("released it", 3000));
    // Used twice, during the hold and after it, so the two answers differ only by the holder. It
    // gives "done", the cause of a refusal, or a text of its own if the child did not run.
    const auto sendAsNobody = [&] {
        const ChildResult next = runAsNobody([&] {
            MSComm comm(display::portsFrom(folder.path()));
            const RunResult r = runTest(4, SampleTexts{}, comm, folder.path());
            return r.done ? QByteArray("done") : r.cause.toUtf8();
        });
        return next.ran ? next.output : QByteArray("the child failed");
    };
    const QByteArray refused = sendAsNobody();
    QVERIFY2(refused.contains("in use by another program"), refused.constData());

    // The holder ends without closing (as _exit does): its mark stays on
    // the line until the display sees nobody holds it any more.
    idle.release();
    // The second send must wait for this message: until the display clears the mark, an ordinary
    // user's open would still be refused although the holder has gone.
    QVERIFY(display.waitForError("released it"));
    QCOMPARE(sendAsNobody(), QByteArray("done"));
    QVERIFY2(display.waitFor({"|   123.95|"}), qPrintable(display.printed().join(u'\n')));
}

// A display killed outright leaves its link and lock file behind; the next
// one on the same link starts and serves it.
void TestSanalekran::deadDisplayNeverBlocks()
{
    SettingsFolder folder;
    const QString link = folder.path() + QStringLiteral("/ekran.tty");
    QString before;
    {
        VirtualDisplay first(QStringLiteral("led8"), link);
        QVERIFY(first.started());
        before = QFileInfo(link).symLinkTarget();
        // SIGKILL cannot be caught, so no cleanup runs. The scope then ends the first
        // VirtualDisplay before the second one is made.
        first.process().kill();
        QVERIFY(first.process().waitForFinished(5000));
    }
    QCOMPARE(QFileInfo(link).symLinkTarget(), before); // left behind
    VirtualDisplay second(QStringLiteral("led8"), link);
    QVERIFY2(second.started(), second.process().readAllStandardError().constData());
    // Only the kind of target is checked, not that it differs from before, because the system may
    // give the number of a closed pseudo-terminal out again.
    const QString device = QFileInfo(link).symLinkTarget();
    QVERIFY(device.startsWith(u"/dev/pts/"));
    QVERIFY(folder.use(1, link));
    MSComm comm(display::portsFrom(folder.path()));
    const RunResult r = runTest(4, SampleTexts{}, comm, folder.path());
    QVERIFY2(r.done, qPrintable(r.cause));
    QVERIFY2(second.waitFor({"|   123.95|"}), qPrintable(second.printed().join(u'\n')));
    // An orderly end must also clear what the second display took over from the dead one, the lock
    // file included.
    second.process().terminate();
    QVERIFY(second.process().waitForFinished(5000));
    QVERIFY(!QFileInfo(link).isSymLink());
    QVERIFY(!QFileInfo::exists(link + QStringLiteral(".lock")));
}

void TestSanalekran::linkLeavesOthersAlone_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("a file") << "file";
    QTest::newRow("a folder") << "folder";
    QTest::newRow("a link to a file of the user's") << "link-file";
    QTest::newRow("a link to a FIFO") << "link-fifo";
    QTest::newRow("a link to another program's terminal") << "link-pty";
    QTest::newRow("a link to nothing") << "link-dangling";
}

// --link never opens, replaces or deletes what it did not make.
void TestSanalekran::linkLeavesOthersAlone()
{
    QFETCH(QString, kind);
    SettingsFolder folder;
    const QString path = folder.path() + QStringLiteral("/ekran.tty");
    const QString mine = folder.path() + QStringLiteral("/mine.txt");
    {
        // The user's own file, the target in the "link-file" row, is compared in all rows: writing
        // through the link would change it while the link itself looked untouched.
        QFile f(mine);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("mine");
    }
    PseudoTerminal other;
    const QString fifo = folder.path() + QStringLiteral("/fifo");
    if (kind == u"file")
        QVERIFY(QFile::copy(mine, path));
    else if (kind == u"folder")
        QVERIFY(QDir().mkdir(path));
    else if (kind == u"link-file")
        QVERIFY(QFile::link(mine, path));
    else if (kind == u"link-fifo")
        QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0 &&
                QFile::link(fifo, path));
    else if (kind == u"link-pty")
        QVERIFY(QFile::link(other.slavePath(), path));
    else
        QVERIFY(QFile::link(folder.path() + QStringLiteral("/gone"), path));
    const QString was = describe(path);
    // System is needed for the list to show FIFOs and links to nothing, Hidden for names with a
    // dot. The same list afterwards proves that no lock or temporary file was left next to the
    // path.
    const QStringList entries =
        QDir(folder.path())
            .entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);

    QProcess p;
    p.start(QStringLiteral(SANALEKRAN_PATH),
            {QStringLiteral("--headless"), QStringLiteral("--link"), path});
    // A refusal ends the program by itself; one that accepted the path would go on serving it. So
    // the timeout is the failure, and the process is stopped before the check so that it does not
    // outlive the test.
    const bool ended = p.waitForFinished(5000);
    if (!ended) {
        p.terminate();
        p.waitForFinished(5000);
    }
    QVERIFY2(ended, "it took the path over");
    QCOMPARE(p.exitCode(), 1);
    QVERIFY2(p.readAllStandardError().contains("left as it is"), "no reason given");
    QCOMPARE(describe(path), was);
    QCOMPARE(describe(mine), QStringLiteral("file mine"));
    QCOMPARE(QDir(folder.path())
                 .entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot),
             entries);
    // Nothing may have arrived at the other program's terminal; even a probe written through the
    // link would show here.
    QCOMPARE(other.rest(), QByteArray());
}

// The folder of the link is re-pointed while the display runs (a link to a
// folder that someone else controls): the display ends in the folder it
// opened, removing its own link and lock file, and touches nothing where the
// folder link leads now.
void TestSanalekran::folderRepointedMeanwhile()
{
    SettingsFolder root;
    const QString first = root.path() + QStringLiteral("/ilk");
    const QString other = root.path() + QStringLiteral("/baska");
    const QString via = root.path() + QStringLiteral("/klasor");
    QVERIFY(QDir().mkdir(first) && QDir().mkdir(other));
    // The display is given a path through this link, so the name it knows can lead elsewhere later
    // while the folder it started in stays where it is.
    QVERIFY(QFile::link(first, via));
    auto display = std::make_unique<VirtualDisplay>(QStringLiteral("led8"),
                                                    via + QStringLiteral("/ekran.tty"));
    QVERIFY(display->started());
    QVERIFY(QFileInfo(first + QStringLiteral("/ekran.tty")).isSymLink());
    QVERIFY(QFileInfo::exists(first + QStringLiteral("/ekran.tty.lock")));
    // The other folder holds a lock file and a link of the same names.
    {
        QFile f(other + QStringLiteral("/ekran.tty.lock"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("theirs\n");
    }
    // A link and lock file of the same names wait in the other folder, so a cleanup that went by
    // the path would delete these instead of its own.
    QVERIFY(QFile::link(QStringLiteral("/dev/null"), other + QStringLiteral("/ekran.tty")));
    // The new link is made under another name and renamed over the old one, so there is no moment
    // without a folder link. QFile::rename() refuses an existing target, hence the system call.
    const QString repointed = root.path() + QStringLiteral("/klasor.new");
    QVERIFY(QFile::link(other, repointed));
    QVERIFY(::rename(QFile::encodeName(repointed).constData(),
                     QFile::encodeName(via).constData()) == 0);

    display->process().terminate();
    QVERIFY(display->process().waitForFinished(10000));
    QCOMPARE(display->process().exitCode(), 0);
    QCOMPARE(describe(other + QStringLiteral("/ekran.tty.lock")), QStringLiteral("file theirs\n"));
    QCOMPARE(QFileInfo(other + QStringLiteral("/ekran.tty")).symLinkTarget(),
             QStringLiteral("/dev/null"));
    QVERIFY(!QFileInfo(first + QStringLiteral("/ekran.tty")).isSymLink());
    QVERIFY(!QFileInfo::exists(first + QStringLiteral("/ekran.tty.lock")));
}

// A lock file with a second name could be another file of the user's under
// the lock's name: the display refuses it, says why, and leaves both names.
void TestSanalekran::lockFileWithTwoNamesRefused()
{
    SettingsFolder folder;
    const QString link = folder.path() + QStringLiteral("/ekran.tty");
    const QString mine = folder.path() + QStringLiteral("/mine.txt");
    {
        QFile f(mine);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("mine");
    }
    // This is a hard link, unlike QFile::link(), which makes a symbolic one on Unix. Both names
    // now mean the same file with a link count of 2, so writing to the lock would overwrite
    // mine.txt.
    QVERIFY(::link(QFile::encodeName(mine).constData(),
                   QFile::encodeName(link + QStringLiteral(".lock")).constData()) == 0);
    QProcess p;
    p.start(QStringLiteral(SANALEKRAN_PATH),
            {QStringLiteral("--headless"), QStringLiteral("--link"), link});
    const bool ended = p.waitForFinished(10000);
    if (!ended) {
        p.terminate();
        p.waitForFinished(10000);
    }
    QVERIFY2(ended, "it took the lock file");
    QCOMPARE(p.exitCode(), 1);
    const QByteArray said = p.readAllStandardError();
    QVERIFY2(said.contains("more than one name"), said.constData());
    QCOMPARE(describe(mine), QStringLiteral("file mine"));
    QCOMPARE(describe(link + QStringLiteral(".lock")), QStringLiteral("file mine"));
    // The refusal comes before the link is made, so none may be there.
    QVERIFY(!QFileInfo(link).isSymLink());
}

// A relative --link is stored as the absolute path it names, so the settings
// file beside the program finds it whatever the current folder.
void TestSanalekran::configureStoresAbsoluteLink()
{
    SettingsFolder folder;
    const QString program = programIn(folder);
    QVERIFY(!program.isEmpty());
    const QString work = folder.path() + QStringLiteral("/work");
    QVERIFY(QDir().mkdir(work));
    QProcess p;
    // This changes the folder of the child only. The test keeps its own, so a relative path in the
    // settings would lead this process to the wrong place.
    p.setWorkingDirectory(work);
    p.start(program, {QStringLiteral("--headless"), QStringLiteral("--configure"),
                      QStringLiteral("--link"), QStringLiteral("disp.tty")});
    QByteArray out;
    // Output comes in pieces, so it is collected until the words appear. The wait gives up after
    // 10 seconds without output or when the program ends, and the check after the loop then shows
    // what was said.
    while (!out.contains("stored port") && p.waitForReadyRead(10000))
        out += p.readAllStandardOutput();
    QVERIFY2(out.contains("stored port"), out.constData());
    const QString port =
        ayarmodul::ayaroku(QStringLiteral("ayar"), QStringLiteral("teraziport"), folder.file());
    QCOMPARE(
        ayarmodul::ayaroku(QStringLiteral("portlar"), QStringLiteral("com") + port, folder.file()),
        work + QStringLiteral("/disp.tty"));
    // Sent from this process, with another current folder, so it gets through only if the stored
    // path is absolute.
    MSComm comm(display::portsFrom(folder.path()));
    const RunResult r = runTest(4, SampleTexts{}, comm, folder.path());
    QVERIFY2(r.done, qPrintable(r.cause));
    p.terminate();
    QVERIFY(p.waitForFinished(5000));
}

// In a folder whose name is no UTF-8 nothing is written at the root; a link
// only this process could follow is not stored, and it says so and ends,
// taking its link away.
void TestSanalekran::oddProgramFolder()
{
    SettingsFolder folder;
    // The byte FD never occurs in UTF-8, so the name would not survive a trip through QString.
    // From here on the folder is handled as raw bytes with system calls.
    const QByteArray odd = QFile::encodeName(folder.path()) + "/Kas\xfdyer";
    QVERIFY(::mkdir(odd.constData(), 0755) == 0);
    // Declared after the settings folder, so it is destroyed first and removes the odd tree while
    // the folder around it still exists.
    const RemoveTreeAtEnd removeOdd{odd};
    QFile binary(QStringLiteral(SANALEKRAN_PATH));
    QVERIFY(binary.open(QIODevice::ReadOnly));
    const QByteArray program = binary.readAll();
    const int fd = ::open((odd + "/sanalekran").constData(), O_WRONLY | O_CREAT | O_EXCL, 0755);
    QVERIFY(fd >= 0);
    const bool written = ::write(fd, program.constData(), program.size()) == program.size();
    // The file must be closed before the start, because Linux refuses to run a program that is
    // open for writing. The close comes first in the condition, so it happens even after a short
    // write.
    QVERIFY(::close(fd) == 0 && written);
    // QProcess takes the program as a QString, which cannot name the odd folder, so it is started
    // through a link with a plain name.
    const QString run = folder.path() + QStringLiteral("/run");
    QVERIFY(::symlink((odd + "/sanalekran").constData(), QFile::encodeName(run).constData()) == 0);

    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(run, {QStringLiteral("--headless"), QStringLiteral("--configure")});
    QByteArray err;
    while (!err.contains("cannot be stored") && p.waitForReadyRead(10000))
        err += p.readAll();
    QVERIFY2(err.contains("cannot be stored"), err.constData());
    struct stat st {};
    // The path is checked with lstat because QFileInfo could not name it. The two checks at the
    // root cover a folder name that got lost: "" + "/sanalekran.tty" would be a path in the root
    // folder.
    QVERIFY(::lstat((odd + "/noxilvar.dll").constData(), &st) != 0);
    QVERIFY(!QFileInfo::exists(QStringLiteral("/noxilvar.dll")));
    QVERIFY(!QFileInfo(QStringLiteral("/sanalekran.tty")).isSymLink());
    // Nothing points at it, so it does not stay as if it were set up.
    QVERIFY(p.waitForFinished(10000));
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QCOMPARE(p.exitCode(), 1);
    QVERIFY(::lstat((odd + "/sanalekran.tty").constData(), &st) != 0);
}

void TestSanalekran::everyEndingCleansUp_data()
{
    QTest::addColumn<int>("signal"); // 0: the reader of its output goes away
    // Left to its default, each of these signals would kill the process, so the normal exit
    // checked in the test shows that it was handled. SIGKILL is absent because no program can
    // catch it.
    for (int s : {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGPIPE, SIGUSR1, SIGUSR2, SIGALRM})
        QTest::newRow(sigabbrev_np(s)) << s;
    QTest::newRow("output closed") << 0;
}

// However it is ended, the display removes its link and gives back the port
// it stored.
void TestSanalekran::everyEndingCleansUp()
{
    QFETCH(int, signal);
    SettingsFolder folder;
    const QString program = programIn(folder);
    QVERIFY(!program.isEmpty());
    const QString link = folder.path() + QStringLiteral("/ekran.tty");
    const QStringList args{QStringLiteral("--headless"), QStringLiteral("--configure"),
                           QStringLiteral("--link"), link};
    QProcess display;
    QProcess head;
    if (signal == 0) {
        // As "sanalekran --configure | head -1".
        display.setStandardOutputProcess(&head);
        // head ends after the first line and so closes the reading end of the pipe. The display's
        // next write then fails, or raises SIGPIPE, without any signal sent by the test.
        head.start(QStringLiteral("head"), {QStringLiteral("-1")});
        display.start(program, args);
        QVERIFY(head.waitForFinished(10000));
        QVERIFY(head.readAllStandardOutput().startsWith("sanalekran: "));
        // A display update is written into the closed pipe (if the display
        // still serves the link by then).
        SettingsFolder sender;
        // The sender has settings of its own, because the display may already have taken back the
        // port in the first folder. For the same reason the result of the run is not checked: the
        // display may be gone by now.
        QVERIFY(sender.use(1, link));
        MSComm comm(display::portsFrom(sender.path()));
        runTest(4, SampleTexts{}, comm, sender.path());
    } else {
        display.start(program, args);
        QByteArray out;
        // The signal must not come before this message; a display ended earlier would have no port
        // to give back, and the test would pass for nothing.
        while (!out.contains("stored port") && display.waitForReadyRead(10000))
            out += display.readAllStandardOutput();
        QVERIFY2(out.contains("stored port"), out.constData());
        QVERIFY(QFileInfo(link).isSymLink());
        QVERIFY(
            !ayarmodul::ayaroku(QStringLiteral("ayar"), QStringLiteral("teraziport"), folder.file())
                 .isEmpty());
        // QProcess can send only SIGTERM and SIGKILL, so the other signals go straight to the
        // process number.
        QVERIFY(::kill(pid_t(display.processId()), signal) == 0);
    }
    QVERIFY(display.waitForFinished(10000));
    QCOMPARE(display.exitStatus(), QProcess::NormalExit);
    QCOMPARE(display.exitCode(), 0);
    QVERIFY(!QFileInfo(link).isSymLink());
    QVERIFY(!QFileInfo::exists(link + QStringLiteral(".lock")));
    // There was no settings file before the program stored its port, so giving the port back means
    // that the file itself is gone, not just empty.
    QVERIFY2(!QFileInfo::exists(folder.file()), "the stored port was not given back");
}

void TestSanalekran::emulations_data()
{
    QTest::addColumn<QString>("set");
    for (const char *set : {"epson", "cd5220", "utc", "aedex"})
        QTest::newRow(set) << QString::fromLatin1(set);
}

// Each set's own tests, sent as the command line and the window send them,
// through a pseudo-terminal to the display emulating that set.
void TestSanalekran::emulations()
{
    QFETCH(QString, set);
    SettingsFolder folder;
    const QString link = folder.path() + QStringLiteral("/ekran.tty");
    // The till's own table, so that the Turkish letters sent as today show.
    VirtualDisplay display(QStringLiteral("vfd2x20"), link, false,
                           {QStringLiteral("--emulation"), set, QStringLiteral("--table"),
                            QStringLiteral("windows-1254")});
    QVERIFY(display.started());
    QVERIFY(folder.use(1, link));
    MSComm comm(display::portsFrom(folder.path()));
    // Joins the set and the test name, as in "epson:iki-satir", and looks the pair up. A name the
    // set does not have gives false, so a missing test fails the QVERIFY instead of being passed
    // over.
    auto run = [&](const char *test, const SampleTexts &texts = {}) {
        const auto ref = setTestByName(set + u':' + QLatin1StringView(test));
        if (!ref)
            return false;
        return runWrites({setTestWrite(*ref->test, texts)}, comm, folder.path()).done;
    };

    SampleTexts texts;
    texts.musteriakrani = QStringLiteral("ÇAY 2 ADET");
    // The text has 22 characters for a row of 20. ÖDE ends at 19, the blank is the 20th, and ÜĞ
    // has to be cut off instead of running on or wrapping.
    texts.toplam = QStringLiteral("TOPLAM: 7,50 İŞ ÖDE ÜĞ");
    QVERIFY(run("iki-satir", texts));
    QVERIFY2(display.waitFor({"|ÇAY 2 ADET          |", "|TOPLAM: 7,50 İŞ ÖDE |"}),
             qPrintable(display.printed().join(u'\n')));
    // Clearing in between makes the next picture a real change, and shows that no letter of the
    // longer texts stays behind.
    QVERIFY(run("temizle"));
    QVERIFY2(display.waitFor({kBlank20, kBlank20}), qPrintable(display.printed().join(u'\n')));
    // The brightness, cursor and corner tests are run for the other three sets only; aedex goes
    // straight on to the last two-line test.
    if (set != u"aedex") {
        // Settings change nothing shown; the corners then land where they belong.
        QVERIFY(run("parlaklik-dusuk"));
        QVERIFY(run("imlec-kapali"));
        QVERIFY(run("koseler"));
        QVERIFY2(display.waitFor({"|1                  2|", "|3                  4|"}),
                 qPrintable(display.printed().join(u'\n')));
    }
    // Run again with the default texts: after the settings and the corners, writing two lines must
    // still start at the first cell and cover what was there.
    QVERIFY(run("iki-satir"));
    QVERIFY2(display.waitFor({"|ULKER KEK 3,65 TL.  |", "|TOPLAM : 12,95 TL.  |"}),
             qPrintable(display.printed().join(u'\n')));
}

void TestSanalekran::tableOption_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("upper");
    const QString epson = QStringLiteral("epson");
    // With no table named, the set's own PC437 applies. ŞİĞ is 9E 98 A6 in PC857, which PC437
    // draws as ₧ÿª, and DE DD D0 in Windows-1254, which it draws as ▐▌╨.
    QTest::newRow("a command set's factory PC437")
        << QStringList{QStringLiteral("--emulation"), epson}
        << QStringLiteral("|₧ÿª ▐▌╨             |");
    // The same bytes through PC857: the first three now read ŞİĞ, and DE DD D0 become Ì¦º. Only
    // the table differs between the rows, so the option alone accounts for the change.
    QTest::newRow("--table pc857")
        << QStringList{QStringLiteral("--emulation"), epson, QStringLiteral("--table"),
                       QStringLiteral("pc857")}
        << QStringLiteral("|ŞİĞ Ì¦º             |");
}

// The display draws the bytes through the table --table names: one write of
// ŞİĞ as PC857 and then as Windows-1254 sends the bytes each table expects.
void TestSanalekran::tableOption()
{
    QFETCH(QStringList, args);
    QFETCH(QString, upper);
    SettingsFolder folder;
    const QString link = folder.path() + QStringLiteral("/ekran.tty");
    VirtualDisplay display(QStringLiteral("vfd2x20"), link, false, args);
    QVERIFY(display.started());
    QVERIFY(folder.use(1, link));
    MSComm comm(display::portsFrom(folder.path()));
    const QByteArray bytes = codepage::encode(u"ŞİĞ", codepage::Table::Pc857) + ' ' +
                             codepage::encode(u"ŞİĞ", codepage::Table::Windows1254);
    // runWrites() takes text, so the bytes are decoded first. The expected rows hold only if
    // sending turns that text back into exactly the same seven bytes.
    QVERIFY(runWrites({codepage::decode(bytes)}, comm, folder.path()).done);
    QVERIFY2(display.waitFor({upper, kBlank20}), qPrintable(display.printed().join(u'\n')));
}

// The main function made here uses QCoreApplication, so the tests need no screen. The moc file is
// included below because the Q_OBJECT class is declared in a source file and not in a header.
QTEST_GUILESS_MAIN(TestSanalekran)
#include "tst_sanalekran.moc"
