// Draws the windows off screen and saves them as PNG files into the folder
// given as the first argument, for the README and docs/.
#include "display/commandsets.h"
#include "display/layouts.h"
#include "display/messages.h"
#include "display/serialerror.h"
#include "displaywindow.h"
#include "screens/anamenu.h"
#include "screens/yazitipleri.h"
#include "settings/codepage.h"

#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <QTemporaryDir>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
    screens::loadFonts();

    // An empty settings folder, so the settings screen shows nothing stored.
    QTemporaryDir settings;
    screens::Anamenu anamenu(settings.path());
    anamenu.show();
    anamenu.findChild<QPushButton *>(QStringLiteral("Command2"))->click();
    app.processEvents();

    anamenu.findChild<QPushButton *>(QStringLiteral("Command3"))->click();
    app.processEvents();

    bool ok =
        anamenu.grab().save(out + QStringLiteral("/anamenu.png")) &&
        anamenu.settingsWindow()->grab().save(out + QStringLiteral("/musteriekranayar.png")) &&
        anamenu.commandSetWindow()->grab().save(out + QStringLiteral("/komutsetleri.png"));

    // The settings window as a run that found the line held leaves it: the
    // cause in the operator's words, from the one table of causes.
    anamenu.settingsWindow()->showCause(messages::kPortCauseText.arg(4).arg(
        display::turkishCause(display::Cause::Stalled, {QStringLiteral("1")})));
    app.processEvents();
    ok = ok &&
         anamenu.settingsWindow()->grab().save(out + QStringLiteral("/musteriekranayar-neden.png"));

    // The virtual display after "8 Lİ EKRANI 4", and after the double-line test.
    const char *const models[] = {"led8", "vfd2x20"};
    const int tests[] = {4, 0};
    for (int i = 0; i < 2; ++i) {
        DisplayWindow window(QString::fromLatin1(models[i]), Emulation::Mixed, std::nullopt,
                             QStringLiteral("/dev/pts/3"),
                             QStringLiteral("build/bin/sanalekran.tty"));
        window.show();
        for (const QString &text : display::layoutWrites(tests[i], display::SampleTexts{}))
            window.receive(codepage::encode(text));
        window.flushLog(); // as the line does once it is read empty
        app.processEvents();
        ok =
            ok && window.grab().save(
                      out + QStringLiteral("/sanalekran-%1.png").arg(QLatin1StringView(models[i])));
    }
    // The 2×20 display under the Epson set, its commands named in the log.
    DisplayWindow epson(QStringLiteral("vfd2x20"), Emulation::Epson, std::nullopt,
                        QStringLiteral("/dev/pts/3"), QStringLiteral("build/bin/sanalekran.tty"));
    epson.show();
    for (const char *name : {"epson:iki-satir", "epson:imlec-acik"}) {
        const auto test = display::setTestByName(QString::fromLatin1(name));
        epson.receive(codepage::encode(display::setTestWrite(*test->test, {})));
    }
    epson.flushLog();
    app.processEvents();
    ok = ok && epson.grab().save(out + QStringLiteral("/sanalekran-epson.png"));

    // The same bytes, the Turkish letters in PC857, on a display switched
    // to PC437 (as from the factory) and on one switched to PC857.
    const auto letters = display::setTestByName(u"cd5220:harfler");
    const QString write = display::setTestWrite(*letters, {}, codepage::Table::Pc857);
    for (const codepage::Table table : {codepage::Table::Pc437, codepage::Table::Pc857}) {
        DisplayWindow window(QStringLiteral("vfd2x20"), Emulation::Cd5220, table,
                             QStringLiteral("/dev/pts/3"),
                             QStringLiteral("build/bin/sanalekran.tty"));
        window.show();
        window.receive(codepage::encode(write));
        window.flushLog();
        app.processEvents();
        ok = ok &&
             window.grab().save(out + QStringLiteral("/sanalekran-%1.png")
                                          .arg(QLatin1StringView(codepage::tableInfo(table).name)));
    }
    // Between a till and a real display: both directions and the events.
    DisplayWindow through(QStringLiteral("vfd2x20"), Emulation::Epson, codepage::Table::Pc857,
                          QStringLiteral("/dev/pts/3"), QStringLiteral("build/bin/sanalekran.tty"));
    through.setThrough(true);
    through.show();
    through.note(QStringLiteral("/dev/ttyUSB0 açıldı, 9600,N,8,1"));
    through.note(QStringLiteral("hat ayarı 19200,N,8,1"));
    const auto twoLines = display::setTestByName(u"epson:iki-satir");
    through.receive(codepage::encode(display::setTestWrite(*twoLines, {}, codepage::Table::Pc857)));
    through.flushLog();
    through.receiveBack(QByteArray("\x06OK", 3));
    app.processEvents();
    ok = ok && through.grab().save(out + QStringLiteral("/sanalekran-arada.png"));
    return ok ? 0 : 1;
}
