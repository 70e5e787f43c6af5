// Draws the windows off screen and saves them as PNG files into the folder
// given as the first argument, for the README and docs/.
#include "display/commandsets.h"
#include "display/layouts.h"
#include "display/messages.h"
#include "display/serialerror.h"
#include "displaywindow.h"
#include "screens/anamenu.h"
#include "screens/yazitipleri.h"
#include "settings/ayarmodul.h"
#include "settings/codepage.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>

#include <atomic>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

namespace {

// A pseudo-terminal whose far end sends back what it reads, as a line with
// TX and RX bridged does; empty when none could be had.
class EchoLine {
public:
    EchoLine()
    {
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0)
            return;
        path_ = QString::fromLocal8Bit(::ptsname(master_));
        echo_ = std::thread([this] {
            char buffer[256];
            pollfd p{master_, POLLIN, 0};
            while (!done_ && ::poll(&p, 1, 50) >= 0) {
                if ((p.revents & POLLIN) == 0)
                    continue;
                const ssize_t n = ::read(master_, buffer, sizeof buffer);
                if (n <= 0 || ::write(master_, buffer, size_t(n)) != n)
                    break;
            }
        });
    }
    ~EchoLine()
    {
        done_ = true;
        if (echo_.joinable())
            echo_.join();
        if (master_ >= 0)
            ::close(master_);
    }
    EchoLine(const EchoLine &) = delete;
    EchoLine &operator=(const EchoLine &) = delete;
    QString path() const { return path_; }

private:
    int master_ = -1;
    QString path_;
    std::atomic<bool> done_{false};
    std::thread echo_;
};

} // namespace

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

    // HAT KONTROLÜ on COM4, a pseudo-terminal whose far end echoes: no
    // modem lines to read, and the loopback's bytes come back.
    EchoLine echo;
    const QString file = ayarmodul::ayaryolu(settings.path());
    ok = ok && !echo.path().isEmpty() &&
         ayarmodul::ayaryaz(QStringLiteral("portlar"), QStringLiteral("com4"), echo.path(), file) &&
         ayarmodul::ayaryaz(ayarmodul::kLineSection, ayarmodul::kPortKey, QStringLiteral("4"),
                            file) &&
         ayarmodul::ayaryaz(ayarmodul::kLineSection, ayarmodul::kSpeedKey, QStringLiteral("9600"),
                            file);
    auto *check = anamenu.commandSetWindow()->findChild<QPushButton *>(QStringLiteral("Command6"));
    auto *status = anamenu.commandSetWindow()->findChild<QLabel *>(QStringLiteral("durum"));
    if (ok && check != nullptr && status != nullptr) {
        status->clear();
        check->click();
        // The check runs beside the window; its verdict ends on the status line.
        const QDeadlineTimer bound(30000);
        while (status->text().isEmpty() && !bound.hasExpired())
            app.processEvents(QEventLoop::WaitForMoreEvents, 50);
        app.processEvents();
        ok =
            !status->text().isEmpty() && anamenu.commandSetWindow()->grab().save(
                                             out + QStringLiteral("/komutsetleri-hatkontrolu.png"));
    } else {
        ok = false;
    }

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
