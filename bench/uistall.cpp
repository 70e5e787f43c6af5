// How long the windows stop answering while a slow line operation runs: the
// largest gap between two ticks of a 10 ms timer on the windows' thread, from
// the press until the operation has ended. The line is made as slow as a real
// one: a drain takes the time the bytes need on the wire, chosen devices take
// two seconds to open, and a pseudo-terminal whose output is stopped stalls.
// Prints one "name: value" line per figure, the worst of a few runs.
#include "display/lineworker.h"
#include "hookedline.h"
#include "pseudoterminal.h"
#include "screens/anamenu.h"
#include "screens/komutsetleri.h"
#include "screens/musteriekranayar.h"
#include "screens/yazitipleri.h"
#include "settings/ayarmodul.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <thread>

namespace {

constexpr int kRepeats = 3;

struct Stall {
    double worstGapMs = 0;
    double operationMs = 0;
};

// Presses, then ticks every 10 ms until no line operation runs; message
// boxes the end brings are answered.
Stall measure(const std::function<void()> &press)
{
    QElapsedTimer clock;
    qint64 last = 0;
    qint64 worst = 0;
    bool ended = false;
    QEventLoop loop;
    QTimer tick;
    tick.setInterval(10);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget()))
            box->button(QMessageBox::Ok)->click();
        if (ended)
            return;
        const qint64 now = clock.nsecsElapsed();
        worst = std::max(worst, now - last);
        last = now;
        if (!display::LineWorker::anyBusy()) {
            ended = true;
            loop.quit();
        }
    });
    tick.start();
    clock.start();
    press();
    loop.exec();
    // Let the end's message box be answered.
    while (QApplication::activeModalWidget())
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return {double(worst) / 1e6, double(last) / 1e6};
}

void print(const char *name, double value)
{
    std::printf("%s: %.1f\n", name, value);
    std::fflush(stdout);
}

void report(const char *what, const std::function<Stall()> &once)
{
    Stall worst;
    for (int i = 0; i < kRepeats; ++i) {
        const Stall s = once();
        worst.worstGapMs = std::max(worst.worstGapMs, s.worstGapMs);
        worst.operationMs = std::max(worst.operationMs, s.operationMs);
    }
    print(QByteArray("ui_stall_ms.").append(what).constData(), worst.worstGapMs);
    print(QByteArray("ui_operation_ms.").append(what).constData(), worst.operationMs);
}

void sleepMs(qint64 ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// Shown and painted, so the first paint is not counted as a stall.
void showAndSettle(QWidget *w)
{
    w->show();
    while (!w->windowHandle() || !w->windowHandle()->isExposed())
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    QApplication::processEvents();
}

QPushButton *button(QWidget *w, const char *name)
{
    auto *b = w->findChild<QPushButton *>(QString::fromLatin1(name));
    if (!b)
        qFatal("no button %s", name);
    return b;
}

// Test 6, 74 bytes, at 300 baud: the drain takes their wire time.
void slowTest(const QString &folder, LineHooks &hooks, PseudoTerminal &line)
{
    hooks.drain = [](qint64 bytes, qint32 speed) { sleepMs(bytes * 10 * 1000 / speed); };
    screens::Anamenu w(folder);
    showAndSettle(&w);
    report("test6_300", [&] {
        const Stall s = measure([&] { button(&w, "musteriekrani7")->click(); });
        line.readAll(0);
        return s;
    });
    hooks.drain = {};
}

// A find try over ports 1 to 3: port 1 stalls (its output stopped), a second
// passes, port 2 takes the try.
void stalledFind(const QString &folder, PseudoTerminal (&lines)[3])
{
    screens::KomutSetleri w(
        folder, [] { return display::SampleTexts{}; }, [] {});
    showAndSettle(&w);
    lines[0].stopOutput(true);
    report("find_stall", [&] {
        const Stall s = measure([&] { button(&w, "Command1")->click(); });
        button(&w, "Command4")->click(); // DURDUR: ends the search between tries
        lines[1].readAll(0);
        return s;
    });
    lines[0].stopOutput(false);
}

// A scan at 9600 baud where ports 2 and 3 take two seconds to open.
void slowScan(const QString &folder, LineHooks &hooks, PseudoTerminal (&lines)[3])
{
    hooks.open = [&lines](const QString &device) {
        if (device == lines[1].slavePath() || device == lines[2].slavePath())
            sleepMs(2000);
    };
    screens::MusteriEkranAyar w(folder);
    showAndSettle(&w);
    report("scan_slow_open", [&] { return measure([&] { button(&w, "Command2")->click(); }); });
    hooks.open = {};
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    screens::loadFonts();
    QTemporaryDir dir;
    const QString file = ayarmodul::ayaryolu(dir.path());
    const auto set = [&file](const QString &section, const QString &key, const QString &value) {
        ayarmodul::ayaryaz(section, key, value, file);
    };
    PseudoTerminal lines[3];
    for (int n = 1; n <= 10; ++n)
        set(QStringLiteral("portlar"), QStringLiteral("com%1").arg(n),
            n <= 3 ? lines[n - 1].slavePath() : dir.path() + QStringLiteral("/absent%1").arg(n));
    set(QStringLiteral("ayar"), QStringLiteral("teraziport"), QStringLiteral("1"));

    LineHooks hooks;
    HookedLines hooked(hooks);
    set(QStringLiteral("ayar"), QStringLiteral("terazihiz"), QStringLiteral("300"));
    slowTest(dir.path(), hooks, lines[0]);
    stalledFind(dir.path(), lines);
    set(QStringLiteral("ayar"), QStringLiteral("terazihiz"), QStringLiteral("9600"));
    slowScan(dir.path(), hooks, lines);
    return 0;
}
