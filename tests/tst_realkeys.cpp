// Keys as a real X server delivers them: Enter and keypad Enter pressed and
// released a few milliseconds apart press the focused button of each window,
// as Space does.
#include "screens/anamenu.h"
#include "screens/yazitipleri.h"
#include "settingsfolder.h"
#include "xserver.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using screens::Anamenu;

namespace {

XServer *server = nullptr;

// Presses and releases the key through the X server, as a fast typist does.
void typeQuickly(const char *keysym)
{
    const QString key = QString::fromLatin1(keysym);
    server->run(QStringLiteral("xdotool"), {QStringLiteral("keydown"), key, QStringLiteral("sleep"),
                                            QStringLiteral("0.005"), QStringLiteral("keyup"), key});
}

} // namespace

class TestRealKeys : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { screens::loadFonts(); }
    void enterPressesTheFocusedButton_data();
    void enterPressesTheFocusedButton();
};

void TestRealKeys::enterPressesTheFocusedButton_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("key");
    for (const char *key : {"Return", "KP_Enter", "space"}) {
        QTest::addRow("main window, %s", key) << "anamenu"
                                              << "Command2" << key;
        QTest::addRow("main window, test button, %s", key) << "anamenu"
                                                           << "musteriekrani5" << key;
        QTest::addRow("settings window, %s", key) << "musteriekranayar"
                                                  << "vkCommand1" << key;
        QTest::addRow("command sets, %s", key) << "komutsetleri"
                                               << "vkCommand1" << key;
    }
}

void TestRealKeys::enterPressesTheFocusedButton()
{
    QFETCH(QString, window);
    QFETCH(QString, button);
    QFETCH(QString, key);
    SettingsFolder folder;
    Anamenu main(folder.path());
    main.show();
    QWidget *w = &main;
    if (window == u"musteriekranayar") {
        main.findChild<QPushButton *>(QStringLiteral("Command2"))->click();
        w = main.settingsWindow();
    } else if (window == u"komutsetleri") {
        main.findChild<QPushButton *>(QStringLiteral("Command3"))->click();
        w = main.commandSetWindow();
    }
    QVERIFY(w);
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));
    auto *b = w->findChild<QPushButton *>(button);
    QVERIFY(b);
    // Clicked is taken over: the test sees the press without its effect.
    b->disconnect(SIGNAL(clicked(bool)));
    b->setFocus();
    QTRY_VERIFY_WITH_TIMEOUT(b->hasFocus(), kWaitMs);
    QSignalSpy clicked(b, &QPushButton::clicked);
    typeQuickly(key.toLatin1().constData());
    QTRY_COMPARE_WITH_TIMEOUT(clicked.count(), 1, kWaitMs);
    QVERIFY(!b->isDown());
}

int main(int argc, char *argv[])
{
    XServer x;
    if (!x.start(QStringLiteral("1024x768"))) {
        qCritical("tst_realkeys: %s", qPrintable(x.error()));
        return 1;
    }
    // Run once on a bare server and once under a window manager (CTest runs both).
    if (qEnvironmentVariableIsSet("TEST_WINDOW_MANAGER") && !x.startWindowManager()) {
        qCritical("tst_realkeys: %s", qPrintable(x.error()));
        return 1;
    }
    server = &x;
    qputenv("DISPLAY", x.display().toLatin1());
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    TestRealKeys test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_realkeys.moc"
