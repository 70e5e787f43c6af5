// The window programs as a desktop user meets them, run as child processes:
// without a display, and on a real X server (Xvfb) with and without a window
// manager: their icon and desktop entry, and where the run command's two
// windows land on a till's screen.
#include "settingsfolder.h"
#include "xserver.h"

#include <QDir>
#include <QFile>
#include <QRect>
#include <QRegularExpression>
#include <QSettings>
#include <QTest>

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

private:
    QProcess process_;
};

// A window's frame on the screen: its place and size with the border and
// title bar the window manager gave it.
QRect frameOf(const XServer &x, const QString &window)
{
    const QString info =
        QString::fromLatin1(x.run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), window}));
    const auto field = [&](const char *name) {
        const QRegularExpression re(QLatin1StringView(name) + QStringLiteral(":\\s+(-?\\d+)"));
        return re.match(info).captured(1).toInt();
    };
    QRect r(field("Absolute upper-left X"), field("Absolute upper-left Y"), field("Width"),
            field("Height"));
    const QString extents =
        QString::fromLatin1(x.run(QStringLiteral("xprop"), {QStringLiteral("-id"), window,
                                                            QStringLiteral("_NET_FRAME_EXTENTS")}));
    static const QRegularExpression four(QStringLiteral("= (\\d+), (\\d+), (\\d+), (\\d+)"));
    if (const QRegularExpressionMatch e = four.match(extents); e.hasMatch())
        r.adjust(-e.captured(1).toInt(), -e.captured(3).toInt(), e.captured(2).toInt(),
                 e.captured(4).toInt());
    return r;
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
    QTRY_COMPARE_WITH_TIMEOUT(byClass("musteriekrani").size(), 1, kWaitMs);
    const QString mainWindow = byClass("musteriekrani").front();
    // The settings window (Tab, Space), then the command-set window (the
    // last in the focus order).
    x.run(QStringLiteral("xdotool"),
          {QStringLiteral("windowfocus"), QStringLiteral("--sync"), mainWindow,
           QStringLiteral("key"), QStringLiteral("Tab"), QStringLiteral("space")});
    QTRY_COMPARE_WITH_TIMEOUT(byClass("musteriekrani").size(), 2, kWaitMs);
    x.run(QStringLiteral("xdotool"),
          {QStringLiteral("windowfocus"), QStringLiteral("--sync"), mainWindow,
           QStringLiteral("key"), QStringLiteral("shift+Tab"), QStringLiteral("shift+Tab"),
           QStringLiteral("space")});
    QTRY_COMPARE_WITH_TIMEOUT(byClass("musteriekrani").size(), 3, kWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(byClass("sanalekran").size(), 1, kWaitMs);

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

// As ./scripts/run starts them: the virtual display beside, then the main
// window; or as an operator does from the menu: the main window, then the
// virtual display's entry.
void TestDesktop::runCommandWindowsFitSideBySide()
{
    QFETCH(QString, screen);
    QFETCH(bool, windowManager);
    QFETCH(bool, fromMenu);
    QFETCH(QString, scale);
    XServer x;
    QVERIFY2(x.start(screen), qPrintable(x.error()));
    if (windowManager)
        QVERIFY2(x.startWindowManager(), qPrintable(x.error()));
    const QStringList size = screen.split(u'x');
    const QRect whole(0, 0, size[0].toInt(), size[1].toInt());
    SettingsFolder folder;
    // A long link path too: the window shortens it rather than grow.
    const QString link =
        folder.path() + QStringLiteral("/") + QString(150, u'k') + QStringLiteral("/ekran.tty");
    QVERIFY(QDir().mkpath(QFileInfo(link).path()));
    std::optional<Child> main;
    if (fromMenu) {
        main.emplace(x, kMusteriEkrani, QStringList(), scale);
        QTRY_VERIFY_WITH_TIMEOUT(!x.windows(QStringLiteral("musteriekrani")).isEmpty(), kWaitMs);
    }
    const QStringList options = fromMenu ? menuOptions() : QStringList{QStringLiteral("--beside")};
    Child display(x, kSanalEkran, options + QStringList{QStringLiteral("--link"), link}, scale);
    QByteArray said;
    QTRY_VERIFY2_WITH_TIMEOUT(
        (said += display.process().readAllStandardOutput()).contains("placed"), said.constData(),
        kWaitMs);
    if (!fromMenu)
        main.emplace(x, kMusteriEkrani, QStringList(), scale);
    QString mainWindow;
    QString displayWindow;
    QTRY_VERIFY_WITH_TIMEOUT(
        (mainWindow = x.windows(QStringLiteral("musteriekrani")).value(0)).size() > 0 &&
            (displayWindow = x.windows(QStringLiteral("sanalekran")).value(0)).size() > 0,
        kWaitMs);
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
        (said += display.process().readAllStandardOutput()).contains("placed"), said.constData(),
        kWaitMs);
    const QString window = x.windows(QStringLiteral("sanalekran")).value(0);
    QVERIFY(!window.isEmpty());
    const QRect shown = frameOf(x, window);
    QVERIFY2(QRect(0, 0, 1024, 768).contains(shown), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                                    .arg(shown.x())
                                                                    .arg(shown.y())
                                                                    .arg(shown.width())
                                                                    .arg(shown.height())));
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
    QVERIFY2(x.start(screen), qPrintable(x.error()));
    if (windowManager)
        QVERIFY2(x.startWindowManager(), qPrintable(x.error()));
    const QStringList size = screen.split(u'x');
    const QRect whole(0, 0, size[0].toInt(), size[1].toInt());
    SettingsFolder folder;
    Child display(x, kSanalEkran,
                  {QStringLiteral("--beside"), QStringLiteral("--link"),
                   folder.path() + QStringLiteral("/ekran.tty")});
    QByteArray said;
    QTRY_VERIFY2_WITH_TIMEOUT(
        (said += display.process().readAllStandardOutput()).contains("placed"), said.constData(),
        kWaitMs);
    Child main(x, kMusteriEkrani, {});
    const auto byClass = [&](const char *name) { return x.windows(QString::fromLatin1(name)); };
    QTRY_COMPARE_WITH_TIMEOUT(byClass("musteriekrani").size(), 1, kWaitMs);
    const QString mainWindow = byClass("musteriekrani").front();
    const QString displayWindow = byClass("sanalekran").value(0);
    QVERIFY(!displayWindow.isEmpty());
    // The settings window (Tab, Space), then the command-set window.
    x.run(QStringLiteral("xdotool"),
          {QStringLiteral("windowfocus"), QStringLiteral("--sync"), mainWindow,
           QStringLiteral("key"), QStringLiteral("Tab"), QStringLiteral("space")});
    QTRY_COMPARE_WITH_TIMEOUT(byClass("musteriekrani").size(), 2, kWaitMs);
    x.run(QStringLiteral("xdotool"),
          {QStringLiteral("windowfocus"), QStringLiteral("--sync"), mainWindow,
           QStringLiteral("key"), QStringLiteral("shift+Tab"), QStringLiteral("shift+Tab"),
           QStringLiteral("space")});
    QTRY_COMPARE_WITH_TIMEOUT(byClass("musteriekrani").size(), 3, kWaitMs);

    const QRect shown = frameOf(x, displayWindow);
    const QRect mainFrame = frameOf(x, mainWindow);
    for (const QString &side : byClass("musteriekrani")) {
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
