// The window programs as a desktop user meets them, run as child processes:
// without a display, and on a real X server (Xvfb) with and without a window
// manager: their icon and desktop entry, and where the run command's two
// windows land on a till's screen.
#include "screens/anamenu.h"
#include "settingsfolder.h"
#include "xserver.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QRect>
#include <QRegularExpression>
#include <QSettings>
#include <QTest>

#include <algorithm>
#include <optional>
#include <utility>

namespace {

const QString kMusteriEkrani = QStringLiteral(MUSTERIEKRANI_PATH);
const QString kSanalEkran = QStringLiteral(SANALEKRAN_PATH);
const QString kData = QStringLiteral(DATA_DIR);

// A program that the test ends when it is done with it.
class Child {
public:
    Child(const XServer &x, const QString &program, const QStringList &arguments,
          const QString &scale = {})
    {
        QProcessEnvironment environment = x.environment();
        if (!scale.isEmpty())
            environment.insert(QStringLiteral("QT_SCALE_FACTOR"), scale);
        process_.setProcessEnvironment(environment);
        process_.start(program, arguments);
    }
    ~Child()
    {
        process_.terminate();
        process_.waitForFinished();
    }
    QProcess &process() { return process_; }

    // Whether the program still runs. Its start is news the event loop
    // brings: a test that has not waited for events since would find it still
    // starting, though its windows are up.
    bool running() { return process_.waitForStarted(kWaitMs) && !process_.waitForFinished(0); }

    // Where the program stands, for a wait that failed: its end and what it
    // said on stderr, or, still running, the stack of each of its threads.
    QString whereItStands()
    {
        const QString said = QString::fromLocal8Bit(process_.readAllStandardError());
        if (process_.state() == QProcess::NotRunning)
            return QStringLiteral("%1 ended (status %2); it said: %3")
                .arg(process_.program())
                .arg(process_.exitCode())
                .arg(said);
        QProcess gdb;
        gdb.start(QStringLiteral("gdb"),
                  {QStringLiteral("-batch"), QStringLiteral("-p"),
                   QString::number(process_.processId()), QStringLiteral("-ex"),
                   QStringLiteral("thread apply all bt 12")});
        gdb.waitForFinished(-1);
        return QStringLiteral("%1 still runs; it said: %2\n%3")
            .arg(process_.program(), said,
                 gdb.error() == QProcess::FailedToStart
                     ? QStringLiteral("(no gdb for its stack)")
                     : QString::fromLocal8Bit(gdb.readAllStandardOutput()));
    }

private:
    QProcess process_;
};

// The visible windows of a program's class once there are at least `count`,
// waited for by the clock (a look costs a tool's run, which a loaded machine
// makes slow): fewer when the program ended first or they did not come in time.
QStringList windowsOf(const XServer &x, const QString &windowClass, Child &child,
                      qsizetype count = 1)
{
    const QDeadlineTimer deadline(kWaitMs);
    QStringList found;
    do {
        found = x.windows(windowClass);
        if (found.size() >= count || child.process().state() == QProcess::NotRunning)
            return found;
        QTest::qWait(50);
    } while (!deadline.hasExpired());
    return found;
}

// The first visible window of a program's class; empty when none came.
QString windowOf(const XServer &x, const QString &windowClass, Child &child)
{
    return windowsOf(x, windowClass, child).value(0);
}

// A window's client area on the screen, without what the window manager
// added around it.
QRect clientOf(const XServer &x, const QString &window)
{
    const QString info =
        QString::fromLatin1(x.run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), window}));
    const auto field = [&](const char *name) {
        const QRegularExpression re(QLatin1StringView(name) + QStringLiteral(":\\s+(-?\\d+)"));
        return re.match(info).captured(1).toInt();
    };
    return {field("Absolute upper-left X"), field("Absolute upper-left Y"), field("Width"),
            field("Height")};
}

// A window's frame on the screen: its place and size with the border and
// title bar the window manager gave it.
QRect frameOf(const XServer &x, const QString &window)
{
    QRect r = clientOf(x, window);
    const QString extents =
        QString::fromLatin1(x.run(QStringLiteral("xprop"), {QStringLiteral("-id"), window,
                                                            QStringLiteral("_NET_FRAME_EXTENTS")}));
    static const QRegularExpression four(QStringLiteral("= (\\d+), (\\d+), (\\d+), (\\d+)"));
    if (const QRegularExpressionMatch e = four.match(extents); e.hasMatch())
        r.adjust(-e.captured(1).toInt(), -e.captured(3).toInt(), e.captured(2).toInt(),
                 e.captured(4).toInt());
    return r;
}

// The window a window manager framed a window in, or the window itself
// where none did: what the pointer finds on the screen.
QString topLevelOf(const XServer &x, const QString &window)
{
    static const QRegularExpression ids(
        QStringLiteral("Root window id: (0x[0-9a-f]+).*\\n.*Parent window id: (0x[0-9a-f]+)"));
    QString id = window;
    for (;;) {
        const QRegularExpressionMatch m = ids.match(QString::fromLatin1(x.run(
            QStringLiteral("xwininfo"), {QStringLiteral("-id"), id, QStringLiteral("-tree")})));
        if (!m.hasMatch() || m.captured(1) == m.captured(2))
            return QString::number(id.toULongLong(nullptr, 0));
        id = m.captured(2);
    }
}

QString describe(const QRect &r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// The main window's buttons on the screen, where a user sees them: its table's
// twips made units as the program makes them, shrunk as far as its client
// area was on a screen too small for it, units made pixels at the scale,
// from the corner of the window's client area.
QList<std::pair<QString, QRect>> buttonsOf(const QRect &client, qreal scale)
{
    const std::span<const screens::Control> table = screens::Anamenu::controlTable();
    const int tableHeight = screens::px(screens::Anamenu::clientTwips().height());
    const qreal factor = std::min(1.0, qRound(client.height() / scale) / qreal(tableHeight));
    const auto unitsOf = [&](const screens::Control &c) {
        QRectF r(screens::px(c.left, factor), screens::px(c.top, factor),
                 screens::px(c.width, factor), screens::px(c.height, factor));
        for (const screens::Control &p : table)
            if (c.parent != nullptr && qstrcmp(p.name, c.parent) == 0)
                r.translate(screens::px(p.left, factor), screens::px(p.top, factor));
        return r;
    };
    QList<std::pair<QString, QRect>> buttons;
    for (const screens::Control &c : table) {
        if (c.kind != screens::Kind::Button)
            continue;
        const QRectF units = unitsOf(c);
        const QRectF pixels(units.topLeft() * scale, units.size() * scale);
        buttons.append(
            {QString::fromUtf8(c.text), pixels.translated(client.topLeft()).toAlignedRect()});
    }
    return buttons;
}

// A program that the test ends when it is done with it, and its window.
struct Program {
    std::optional<Child> child;
    QString window;
};

// Both programs as ./scripts/run starts them: the virtual display beside,
// then the main window; or as an operator does from the menu: the main
// window, then the virtual display's entry. Returns once both windows show.
void startBoth(const XServer &x, bool fromMenu, const QString &scale, const QString &link,
               Program &main, Program &display);

// The whole screen of a size written "1024x768".
QRect screenRect(const QString &screen)
{
    const QStringList size = screen.split(u'x');
    return QRect(0, 0, size.value(0).toInt(), size.value(1).toInt());
}

} // namespace

class TestDesktop : public QObject {
    Q_OBJECT
private slots:
    void noDisplaySaysWhatToUse_data();
    void noDisplaySaysWhatToUse();
    void everyWindowHasTheIcon();
    void runCommandWindowsFitSideBySide_data();
    void runCommandWindowsFitSideBySide();
    void displayShrinksToTheScreen();
    void mainWindowShrinksToTheScreen_data();
    void mainWindowShrinksToTheScreen();
    void displayLeavesTheButtonsFree_data();
    void displayLeavesTheButtonsFree();
    void sideWindowsLeaveTheDisplayFree_data();
    void sideWindowsLeaveTheDisplayFree();
};

void TestDesktop::noDisplaySaysWhatToUse_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("display");
    QTest::newRow("musteriekrani, no display") << kMusteriEkrani << QString();
    QTest::newRow("sanalekran, no display") << kSanalEkran << QString();
    QTest::newRow("musteriekrani, a display that is gone") << kMusteriEkrani << ":64999";
}

void TestDesktop::noDisplaySaysWhatToUse()
{
    QFETCH(QString, program);
    QFETCH(QString, display);
    SettingsFolder folder;
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QString::fromLatin1(name));
    if (!display.isEmpty())
        env.insert(QStringLiteral("DISPLAY"), display);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), folder.path());
    p.setProcessEnvironment(env);
    p.start(program, {QStringLiteral("--link"), folder.path() + QStringLiteral("/ekran.tty")});
    QVERIFY(p.waitForFinished(-1));
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QCOMPARE(p.exitCode(), 1);
    const QStringList lines =
        QString::fromUtf8(p.readAllStandardError()).split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 1);
    for (const char *hint : {"./scripts/run", "ekrantest", "sanalekran --headless"})
        QVERIFY2(lines[0].contains(QLatin1StringView(hint)), qPrintable(lines[0]));
    // The display that could not be reached is named.
    if (!display.isEmpty())
        QVERIFY2(lines[0].contains(display + u')'), qPrintable(lines[0]));
}

void TestDesktop::everyWindowHasTheIcon()
{
    XServer x;
    QVERIFY2(x.start(QStringLiteral("1280x1024")), qPrintable(x.error()));
    SettingsFolder folder;
    Child display(x, kSanalEkran,
                  {QStringLiteral("--link"), folder.path() + QStringLiteral("/ekran.tty")});
    Child main(x, kMusteriEkrani, {});
    const auto byClass = [&](const char *name) { return x.windows(QString::fromLatin1(name)); };
    const QString mainWindow = windowOf(x, QStringLiteral("musteriekrani"), main);
    QVERIFY2(!mainWindow.isEmpty(), qPrintable(main.whereItStands()));
    // The settings window (Tab, Space), then the command-set window (the
    // last in the focus order).
    x.run(QStringLiteral("xdotool"),
          {QStringLiteral("windowfocus"), QStringLiteral("--sync"), mainWindow,
           QStringLiteral("key"), QStringLiteral("Tab"), QStringLiteral("space")});
    QVERIFY2(windowsOf(x, QStringLiteral("musteriekrani"), main, 2).size() == 2,
             qPrintable(main.whereItStands()));
    x.run(QStringLiteral("xdotool"),
          {QStringLiteral("windowfocus"), QStringLiteral("--sync"), mainWindow,
           QStringLiteral("key"), QStringLiteral("shift+Tab"), QStringLiteral("shift+Tab"),
           QStringLiteral("space")});
    QVERIFY2(windowsOf(x, QStringLiteral("musteriekrani"), main, 3).size() == 3,
             qPrintable(main.whereItStands()));
    QVERIFY2(windowsOf(x, QStringLiteral("sanalekran"), display).size() == 1,
             qPrintable(display.whereItStands()));

    for (const char *program : {"musteriekrani", "sanalekran"}) {
        // The desktop entry names the windows' class, so that desktops match
        // the windows to it and to its icon.
        const QString entry =
            kData + QStringLiteral("/org.musteriekrani.%1.desktop").arg(QLatin1StringView(program));
        QVERIFY2(QFile::exists(entry), qPrintable(entry));
        QSettings desktop(entry, QSettings::IniFormat);
        desktop.beginGroup(QStringLiteral("Desktop Entry"));
        QCOMPARE(desktop.value(QStringLiteral("StartupWMClass")).toString(),
                 QLatin1StringView(program));
        QCOMPARE(desktop.value(QStringLiteral("Icon")).toString(),
                 QStringLiteral("org.musteriekrani.musteriekrani"));
        for (const QString &window : byClass(program)) {
            const QByteArray props = x.run(
                QStringLiteral("xprop"), {QStringLiteral("-id"), window, QStringLiteral("WM_CLASS"),
                                          QStringLiteral("_NET_WM_ICON")});
            QVERIFY2(props.contains("WM_CLASS(STRING) = \"" + QByteArray(program) + "\", \"" +
                                    QByteArray(program) + '"'),
                     props.left(200).constData());
            QVERIFY2(props.contains("_NET_WM_ICON(CARDINAL)") && props.contains("Icon (32 x 32)"),
                     props.left(200).constData());
        }
    }
}

void TestDesktop::runCommandWindowsFitSideBySide_data()
{
    QTest::addColumn<QString>("screen");
    QTest::addColumn<bool>("windowManager");
    QTest::addColumn<bool>("fromMenu");
    QTest::addColumn<QString>("scale");
    for (const char *screen : {"1024x768", "1366x768", "1280x1024"}) {
        QTest::addRow("%s", screen) << QString::fromLatin1(screen) << false << false << QString();
        QTest::addRow("%s with a window manager", screen)
            << QString::fromLatin1(screen) << true << false << QString();
        QTest::addRow("%s, menu entries, main window first", screen)
            << QString::fromLatin1(screen) << true << true << QString();
    }
    // The smallest screens that hold both windows at a large scale.
    for (const auto &[screen, scale] : {std::pair{"1366x768", "1.5"}, {"1920x1080", "2"}}) {
        QTest::addRow("%s at %s", screen, scale)
            << QString::fromLatin1(screen) << false << false << QString::fromLatin1(scale);
        QTest::addRow("%s at %s with a window manager", screen, scale)
            << QString::fromLatin1(screen) << true << false << QString::fromLatin1(scale);
    }
}

// The options the virtual display's menu entry starts it with, but for
// --configure: a test must not store a port in the programs' shared folder.
QStringList menuOptions()
{
    QSettings entry(kData + QStringLiteral("/org.musteriekrani.sanalekran.desktop"),
                    QSettings::IniFormat);
    entry.beginGroup(QStringLiteral("Desktop Entry"));
    QStringList words = entry.value(QStringLiteral("Exec")).toString().split(u' ');
    words.removeFirst();
    words.removeAll(QStringLiteral("--configure"));
    return words;
}

namespace {

void startBoth(const XServer &x, bool fromMenu, const QString &scale, const QString &link,
               Program &main, Program &display)
{
    if (fromMenu) {
        main.child.emplace(x, kMusteriEkrani, QStringList(), scale);
        main.window = windowOf(x, QStringLiteral("musteriekrani"), *main.child);
        QVERIFY2(!main.window.isEmpty(), qPrintable(main.child->whereItStands()));
    }
    const QStringList options = fromMenu ? menuOptions() : QStringList{QStringLiteral("--beside")};
    display.child.emplace(x, kSanalEkran, options + QStringList{QStringLiteral("--link"), link},
                          scale);
    QByteArray said;
    QTRY_VERIFY2_WITH_TIMEOUT(
        (said += display.child->process().readAllStandardOutput()).contains("window placed"),
        qPrintable(QString::fromLocal8Bit(said) + u'\n' + display.child->whereItStands()), kWaitMs);
    if (!fromMenu)
        main.child.emplace(x, kMusteriEkrani, QStringList(), scale);
    main.window = windowOf(x, QStringLiteral("musteriekrani"), *main.child);
    QVERIFY2(!main.window.isEmpty(), qPrintable(main.child->whereItStands()));
    display.window = windowOf(x, QStringLiteral("sanalekran"), *display.child);
    QVERIFY2(!display.window.isEmpty(), qPrintable(display.child->whereItStands()));
}

} // namespace

void TestDesktop::runCommandWindowsFitSideBySide()
{
    QFETCH(QString, screen);
    QFETCH(bool, windowManager);
    QFETCH(bool, fromMenu);
    QFETCH(QString, scale);
    XServer x;
    QVERIFY2(x.start(screen) && (!windowManager || x.startWindowManager()), qPrintable(x.error()));
    const QRect whole = screenRect(screen);
    SettingsFolder folder;
    // A long link path too: the window shortens it rather than grow.
    const QString link =
        folder.path() + QStringLiteral("/") + QString(150, u'k') + QStringLiteral("/ekran.tty");
    QVERIFY(QDir().mkpath(QFileInfo(link).path()));
    Program main;
    Program display;
    startBoth(x, fromMenu, scale, link, main, display);
    if (QTest::currentTestFailed())
        return;
    const QString mainWindow = main.window;
    const QString displayWindow = display.window;
    // The main window may still be on its way: wait for where it lands.
    QRect a, b;
    QTRY_VERIFY2_WITH_TIMEOUT(
        (a = frameOf(x, mainWindow), b = frameOf(x, displayWindow),
         whole.contains(a) && whole.contains(b) && !a.intersects(b)),
        qPrintable(QStringLiteral("main %1,%2 %3x%4, display %5,%6 %7x%8 on %9")
                       .arg(a.x())
                       .arg(a.y())
                       .arg(a.width())
                       .arg(a.height())
                       .arg(b.x())
                       .arg(b.y())
                       .arg(b.width())
                       .arg(b.height())
                       .arg(screen)),
        10000);
}

// At scale 2 a 768-pixel screen is 384 units high, less than the virtual
// display asks for: it is shrunk to the screen, not pushed off its foot.
void TestDesktop::displayShrinksToTheScreen()
{
    XServer x;
    QVERIFY2(x.start(QStringLiteral("1024x768")), qPrintable(x.error()));
    SettingsFolder folder;
    Child display(x, kSanalEkran,
                  {QStringLiteral("--beside"), QStringLiteral("--link"),
                   folder.path() + QStringLiteral("/ekran.tty")},
                  QStringLiteral("2"));
    QByteArray said;
    QTRY_VERIFY2_WITH_TIMEOUT(
        (said += display.process().readAllStandardOutput()).contains("placed"),
        qPrintable(QString::fromLocal8Bit(said) + u'\n' + display.whereItStands()), kWaitMs);
    const QString window = x.windows(QStringLiteral("sanalekran")).value(0);
    QVERIFY(!window.isEmpty());
    const QRect shown = frameOf(x, window);
    QVERIFY2(QRect(0, 0, 1024, 768).contains(shown), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                                    .arg(shown.x())
                                                                    .arg(shown.y())
                                                                    .arg(shown.width())
                                                                    .arg(shown.height())));
}

void TestDesktop::mainWindowShrinksToTheScreen_data()
{
    QTest::addColumn<bool>("windowManager");
    QTest::newRow("1024x768 at 2") << false;
    QTest::newRow("1024x768 at 2 with a window manager") << true;
}

// The main window's table asks for more than those 384 units too: the whole
// window is shrunk to the screen, frame included, and its buttons with it, in
// its own proportions and no further than the screen needs.
void TestDesktop::mainWindowShrinksToTheScreen()
{
    QFETCH(bool, windowManager);
    const QString screen = QStringLiteral("1024x768");
    const qreal scale = 2;
    XServer x;
    QVERIFY2(x.start(screen) && (!windowManager || x.startWindowManager()), qPrintable(x.error()));
    const QRect whole = screenRect(screen);
    Child main(x, kMusteriEkrani, {}, QString::number(scale));
    const QString window = windowOf(x, QStringLiteral("musteriekrani"), main);
    QVERIFY2(!window.isEmpty(), qPrintable(main.whereItStands()));
    const QSize table(screens::px(screens::Anamenu::clientTwips().width()),
                      screens::px(screens::Anamenu::clientTwips().height()));
    QRect frame, client;
    QStringList cut;
    const auto onScreen = [&] {
        frame = frameOf(x, window);
        client = clientOf(x, window);
        cut.clear();
        for (const auto &[caption, button] : buttonsOf(client, scale))
            if (!whole.contains(button) || !client.contains(button))
                cut << caption + QStringLiteral(" at ") + describe(button);
        return whole.contains(frame) && cut.isEmpty();
    };
    // Once framed it may be shrunk again: wait for where it lands.
    QTRY_VERIFY2_WITH_TIMEOUT(onScreen(),
                              qPrintable(QStringLiteral("frame %1, client %2 on %3; cut: %4")
                                             .arg(describe(frame), describe(client), screen,
                                                  cut.join(QStringLiteral("; ")))),
                              10000);
    const QString sizes = QStringLiteral("frame %1, client %2, table %3x%4 units")
                              .arg(describe(frame), describe(client))
                              .arg(table.width())
                              .arg(table.height());
    // As wide for its height as the table, to the unit it is rounded to.
    QVERIFY2(qAbs(client.width() * table.height() - client.height() * table.width()) <=
                 scale * table.height(),
             qPrintable(sizes));
    // Shrunk no further than the screen needs: a unit or two more, for the
    // frame's rounding to units, would not fit.
    QVERIFY2(frame.height() + 2 * scale > whole.height() ||
                 frame.width() + 2 * scale > whole.width(),
             qPrintable(sizes));
    QVERIFY2(main.running(), qPrintable(main.whereItStands()));
}

void TestDesktop::displayLeavesTheButtonsFree_data()
{
    QTest::addColumn<QString>("screen");
    QTest::addColumn<bool>("windowManager");
    QTest::addColumn<bool>("fromMenu");
    QTest::addColumn<QString>("scale");
    // Screens that cannot hold both windows side by side at the scale.
    for (const char *scale : {"1.5", "2"}) {
        QTest::addRow("1024x768 at %s", scale)
            << QStringLiteral("1024x768") << false << false << QString::fromLatin1(scale);
        QTest::addRow("1024x768 at %s with a window manager", scale)
            << QStringLiteral("1024x768") << true << false << QString::fromLatin1(scale);
        QTest::addRow("1024x768 at %s, menu entries, main window first", scale)
            << QStringLiteral("1024x768") << true << true << QString::fromLatin1(scale);
    }
}

// Where the screen cannot hold both windows side by side, the virtual
// display still covers none of the main window's buttons, even raised over
// it; both stay on the screen and run.
void TestDesktop::displayLeavesTheButtonsFree()
{
    QFETCH(QString, screen);
    QFETCH(bool, windowManager);
    QFETCH(bool, fromMenu);
    QFETCH(QString, scale);
    XServer x;
    QVERIFY2(x.start(screen) && (!windowManager || x.startWindowManager()), qPrintable(x.error()));
    const QRect whole = screenRect(screen);
    SettingsFolder folder;
    Program main;
    Program display;
    const QString link = folder.path() + QStringLiteral("/ekran.tty");
    startBoth(x, fromMenu, scale, link, main, display);
    if (QTest::currentTestFailed())
        return;
    const auto covered = [&](const QRect &shown, const QRect &client) {
        QStringList under;
        for (const auto &[caption, button] : buttonsOf(client, scale.toDouble()))
            if (shown.intersects(button))
                under << caption + QStringLiteral(" at ") + describe(button);
        return under;
    };
    // The main window may still be on its way: wait for where it lands; one
    // taller than the screen (at 2) is shrunk to it.
    QRect a, b, client;
    QStringList under;
    QTRY_VERIFY2_WITH_TIMEOUT(
        (a = frameOf(x, main.window), b = frameOf(x, display.window),
         client = clientOf(x, main.window), under = covered(b, client),
         whole.contains(a) && whole.contains(b) && under.isEmpty()),
        qPrintable(QStringLiteral("main %1, display %2 on %3; covered: %4")
                       .arg(describe(a), describe(b), screen, under.join(QStringLiteral("; ")))),
        10000);
    // A test arriving on the line brings the display to the front (the run
    // command opens the main window over it), and then too it leaves every
    // button on the screen to the pointer: the window under each one's
    // middle is the main window.
    const auto windowAt = [&](const QPoint &p) {
        const QByteArray at =
            x.run(QStringLiteral("xdotool"),
                  {QStringLiteral("mousemove"), QString::number(p.x()), QString::number(p.y()),
                   QStringLiteral("getmouselocation"), QStringLiteral("--shell")});
        static const QRegularExpression windowLine(QStringLiteral("WINDOW=(\\d+)"));
        return windowLine.match(QString::fromLatin1(at)).captured(1);
    };
    QFile line(link);
    QVERIFY2(line.open(QIODevice::WriteOnly | QIODevice::Unbuffered),
             qPrintable(line.errorString()));
    QCOMPARE(line.write("123.95"), 6);
    line.close();
    QTRY_COMPARE_WITH_TIMEOUT(windowAt(b.center()), topLevelOf(x, display.window), 10000);
    const QString mainTop = topLevelOf(x, main.window);
    for (const auto &[caption, button] : buttonsOf(client, scale.toDouble()))
        QVERIFY2(windowAt(button.center()) == mainTop, qPrintable(caption));
    QVERIFY2(main.child->running(), qPrintable(main.child->whereItStands()));
    QVERIFY2(display.child->running(), qPrintable(display.child->whereItStands()));
}

void TestDesktop::sideWindowsLeaveTheDisplayFree_data()
{
    QTest::addColumn<QString>("screen");
    QTest::addColumn<bool>("windowManager");
    for (const char *screen : {"1024x768", "1366x768", "1280x1024"}) {
        QTest::addRow("%s", screen) << QString::fromLatin1(screen) << false;
        QTest::addRow("%s with a window manager", screen) << QString::fromLatin1(screen) << true;
    }
}

// The settings and the command-set window never cover the virtual display's
// text and log; where the screen has room below the main window they leave
// the main window free too.
void TestDesktop::sideWindowsLeaveTheDisplayFree()
{
    QFETCH(QString, screen);
    QFETCH(bool, windowManager);
    XServer x;
    QVERIFY2(x.start(screen) && (!windowManager || x.startWindowManager()), qPrintable(x.error()));
    const QRect whole = screenRect(screen);
    SettingsFolder folder;
    Child display(x, kSanalEkran,
                  {QStringLiteral("--beside"), QStringLiteral("--link"),
                   folder.path() + QStringLiteral("/ekran.tty")});
    QByteArray said;
    QTRY_VERIFY2_WITH_TIMEOUT(
        (said += display.process().readAllStandardOutput()).contains("placed"),
        qPrintable(QString::fromLocal8Bit(said) + u'\n' + display.whereItStands()), kWaitMs);
    Child main(x, kMusteriEkrani, {});
    const QString mainWindow = windowOf(x, QStringLiteral("musteriekrani"), main);
    QVERIFY2(!mainWindow.isEmpty(), qPrintable(main.whereItStands()));
    const QString displayWindow = windowOf(x, QStringLiteral("sanalekran"), display);
    QVERIFY2(!displayWindow.isEmpty(), qPrintable(display.whereItStands()));
    // The settings window (Tab, Space), then the command-set window.
    x.run(QStringLiteral("xdotool"),
          {QStringLiteral("windowfocus"), QStringLiteral("--sync"), mainWindow,
           QStringLiteral("key"), QStringLiteral("Tab"), QStringLiteral("space")});
    QVERIFY2(windowsOf(x, QStringLiteral("musteriekrani"), main, 2).size() == 2,
             qPrintable(main.whereItStands()));
    x.run(QStringLiteral("xdotool"),
          {QStringLiteral("windowfocus"), QStringLiteral("--sync"), mainWindow,
           QStringLiteral("key"), QStringLiteral("shift+Tab"), QStringLiteral("shift+Tab"),
           QStringLiteral("space")});
    const QStringList mains = windowsOf(x, QStringLiteral("musteriekrani"), main, 3);
    QVERIFY2(mains.size() == 3, qPrintable(main.whereItStands()));

    const QRect shown = frameOf(x, displayWindow);
    const QRect mainFrame = frameOf(x, mainWindow);
    for (const QString &side : mains) {
        if (side == mainWindow)
            continue;
        QRect f;
        const auto free = [&] {
            f = frameOf(x, side);
            const bool roomBelow = whole.bottom() - mainFrame.bottom() >= f.height();
            return whole.contains(f) && !f.intersects(shown) &&
                   (!roomBelow || !f.intersects(mainFrame));
        };
        QTRY_VERIFY2_WITH_TIMEOUT(
            free(),
            qPrintable(QStringLiteral("%1 at %2,%3 %4x%5; main %6,%7 %8x%9; display %10,%11")
                           .arg(QString::fromUtf8(x.run(QStringLiteral("xdotool"),
                                                        {QStringLiteral("getwindowname"), side}))
                                    .trimmed())
                           .arg(f.x())
                           .arg(f.y())
                           .arg(f.width())
                           .arg(f.height())
                           .arg(mainFrame.x())
                           .arg(mainFrame.y())
                           .arg(mainFrame.width())
                           .arg(mainFrame.height())
                           .arg(shown.x())
                           .arg(shown.y())),
            10000);
    }
}

QTEST_GUILESS_MAIN(TestDesktop)
#include "tst_desktop.moc"
