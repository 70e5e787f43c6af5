// The virtual display between a till and a real display: a pseudo-terminal
// stands in for each, the till's behind the display's link, the display's as
// the device given to --through.
#include "displaywindow.h"
#include "pseudoterminal.h"
#include "settingsfolder.h"
#include "throughswitch.h"
#include "virtualdisplay.h"
#include "virtualline.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QInputDialog>
#include <QListWidget>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTest>
#include <QTimer>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <termios.h>
#include <unistd.h>

namespace {

// The till's side: the link opened and set as a till program sets its line.
class Till {
public:
    explicit Till(const QString &link, speed_t speed = B9600)
    {
        fd_ = ::open(QFile::encodeName(link).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        termios tio{};
        if (fd_ < 0 || ::tcgetattr(fd_, &tio) != 0)
            return;
        ::cfmakeraw(&tio);
        ::cfsetspeed(&tio, speed);
        ok_ = ::tcsetattr(fd_, TCSANOW, &tio) == 0;
    }
    ~Till()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    bool ok() const { return ok_; }
    int fd() const { return fd_; }

private:
    int fd_ = -1;
    bool ok_ = false;
};

// Moves bytes both ways at once, each side writing what it has left and
// reading what arrived, until both have all or nothing moves for idleMs.
struct Exchange {
    QByteArray toDisplay, toTill;
    QByteArray atDisplay, atTill;

    bool run(int tillFd, int displayFd, int idleMs = 20000)
    {
        qsizetype sentDisplay = 0, sentTill = 0;
        while (atDisplay.size() < toDisplay.size() || atTill.size() < toTill.size()) {
            pollfd p[2] = {{tillFd, POLLIN, 0}, {displayFd, POLLIN, 0}};
            if (sentDisplay < toDisplay.size())
                p[0].events |= POLLOUT;
            if (sentTill < toTill.size())
                p[1].events |= POLLOUT;
            if (::poll(p, 2, idleMs) <= 0)
                return false;
            if (!step(p[0], toDisplay, sentDisplay, atTill) ||
                !step(p[1], toTill, sentTill, atDisplay))
                return false;
        }
        return true;
    }

private:
    static bool step(const pollfd &p, const QByteArray &out, qsizetype &sent, QByteArray &in)
    {
        if ((p.revents & POLLOUT) != 0) {
            const ssize_t n = ::write(p.fd, out.constData() + sent,
                                      std::size_t(std::min<qsizetype>(4096, out.size() - sent)));
            if (n > 0)
                sent += n;
        }
        if ((p.revents & POLLIN) != 0) {
            char buf[65536];
            const ssize_t n = ::read(p.fd, buf, sizeof buf);
            if (n > 0)
                in.append(buf, n);
        }
        return (p.revents & (POLLERR | POLLNVAL)) == 0;
    }
};

QByteArray randomBytes(qsizetype n, quint32 start)
{
    QRandomGenerator rng(start);
    QByteArray out(n, Qt::Uninitialized);
    for (char &c : out)
        c = char(rng.bounded(256));
    return out;
}

// The display's words on its standard error, counted from its start.
class Said {
public:
    explicit Said(QProcess &p) : process_(p) {}
    // Waits until the text has been said `times` times in all.
    bool waitFor(const QString &text, int times = 1, int timeoutMs = 30000)
    {
        QDeadlineTimer deadline(timeoutMs);
        for (;;) {
            said_ += QString::fromUtf8(process_.readAllStandardError());
            if (said_.count(text) >= times)
                return true;
            if (deadline.hasExpired() || process_.state() != QProcess::Running)
                return false;
            process_.waitForReadyRead(int(std::min<qint64>(100, deadline.remainingTime())));
        }
    }
    QString all() const { return said_; }

private:
    QProcess &process_;
    QString said_;
};

// What has arrived on a descriptor so far, without waiting.
QByteArray arrived(int fd)
{
    QByteArray out;
    char buf[4096];
    for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;)
        out.append(buf, n);
    return out;
}

QStringList logOf(const DisplayWindow &window)
{
    QStringList lines;
    const auto *log = window.findChild<QListWidget *>(QStringLiteral("log"));
    for (int i = 0; log != nullptr && i < log->count(); ++i)
        lines << log->item(i)->text();
    return lines;
}

speed_t speedOf(int fd)
{
    termios tio{};
    return ::tcgetattr(fd, &tio) == 0 ? ::cfgetospeed(&tio) : speed_t(0);
}

} // namespace

class TestPassThrough : public QObject {
    Q_OBJECT
private slots:
    void bothWaysByteExact();
    void followsTheTillsSettings();
    void deviceThatGoesAndComesBack();
    void logStaysUnderItsLimit();
    void windowJoinsAndLeaves();
    void pausedDirectionHoldsNotTheOther();
    void fullLineLetsTheLoopTurn();
};

// Random bytes both ways at once arrive whole and in order; at the end the
// real line is closed and unlocked.
void TestPassThrough::bothWaysByteExact()
{
    SettingsFolder folder;
    PseudoTerminal real;
    const QString link = folder.path() + QStringLiteral("/ekran.tty");
    // The LED model: random bytes seldom change what it shows, so what it
    // prints cannot fill the pipe this test reads only between steps.
    VirtualDisplay display(QStringLiteral("led8"), link, false,
                           {QStringLiteral("--through"), real.slavePath()});
    QVERIFY(display.started());
    Said said(display.process());
    QVERIFY2(said.waitFor(QStringLiteral(" açıldı")), qPrintable(said.all()));
    Till till(link);
    QVERIFY(till.ok());

    Exchange e;
    e.toDisplay = QByteArray("\x1bQAMERHABA\r") + randomBytes(2 << 20, 1);
    e.toTill = randomBytes(2 << 20, 2);
    QVERIFY2(e.run(till.fd(), real.masterFd()),
             qPrintable(QStringLiteral("display got %1 of %2, till %3 of %4")
                            .arg(e.atDisplay.size())
                            .arg(e.toDisplay.size())
                            .arg(e.atTill.size())
                            .arg(e.toTill.size())));
    QVERIFY(e.atDisplay == e.toDisplay);
    QVERIFY(e.atTill == e.toTill);

    display.process().terminate();
    QVERIFY(display.process().waitForFinished(10000));
    QVERIFY2(said.waitFor(real.slavePath() + QStringLiteral(" kapandı")), qPrintable(said.all()));
    // The real line is let go: another program may lock it now.
    const int fd = ::open(QFile::encodeName(real.slavePath()).constData(), O_RDWR | O_NOCTTY);
    QVERIFY(fd >= 0);
    QCOMPARE(::flock(fd, LOCK_EX | LOCK_NB), 0);
    ::close(fd);
}

// Without --speed the real line runs as the till set its side, changed
// when the till changes it; with --speed it keeps that speed.
void TestPassThrough::followsTheTillsSettings()
{
    for (const bool fixed : {false, true}) {
        SettingsFolder folder;
        PseudoTerminal real;
        const QString link = folder.path() + QStringLiteral("/ekran.tty");
        QStringList extra{QStringLiteral("--through"), real.slavePath()};
        if (fixed)
            extra << QStringLiteral("--speed") << QStringLiteral("2400");
        VirtualDisplay display(QStringLiteral("vfd2x20"), link, false, extra);
        QVERIFY(display.started());
        Said said(display.process());
        QVERIFY2(said.waitFor(QStringLiteral(" açıldı")), qPrintable(said.all()));
        Till till(link, B19200);
        QVERIFY(till.ok());
        if (fixed) {
            // The till's change is no change of the real line: one way to
            // know it was read is a byte sent after it arriving.
            QCOMPARE(::write(till.fd(), "x", 1), ssize_t(1));
            QCOMPARE(real.read(1), QByteArray("x"));
            QCOMPARE(speedOf(real.slaveFd()), speed_t(B2400));
        } else {
            QVERIFY2(said.waitFor(QStringLiteral("hat ayarı 19200,N,8,1")), qPrintable(said.all()));
            QCOMPARE(speedOf(real.slaveFd()), speed_t(B19200));
        }
    }
}

// A device that vanishes is said; the till's side stays up and what it
// writes meanwhile is said dropped; the device is opened again on return.
void TestPassThrough::deviceThatGoesAndComesBack()
{
    SettingsFolder folder;
    auto first = std::make_unique<PseudoTerminal>();
    const QString device = folder.path() + QStringLiteral("/gercek");
    QVERIFY(QFile::link(first->slavePath(), device));
    const QString link = folder.path() + QStringLiteral("/ekran.tty");
    VirtualDisplay display(QStringLiteral("vfd2x20"), link, false,
                           {QStringLiteral("--through"), device});
    QVERIFY(display.started());
    Said said(display.process());
    QVERIFY2(said.waitFor(QStringLiteral(" açıldı")), qPrintable(said.all()));
    Till till(link);
    QVERIFY(till.ok());

    first.reset(); // pulled out
    QVERIFY2(said.waitFor(QStringLiteral("bağlantısı koptu")), qPrintable(said.all()));
    QCOMPARE(::write(till.fd(), "lost", 4), ssize_t(4));
    QVERIFY2(said.waitFor(QStringLiteral("4 bayt gönderilemedi")), qPrintable(said.all()));

    PseudoTerminal second; // plugged in again, behind the same name
    const QString next = device + QStringLiteral(".new");
    QVERIFY(QFile::link(second.slavePath(), next));
    QCOMPARE(::rename(QFile::encodeName(next).constData(), QFile::encodeName(device).constData()),
             0);
    QVERIFY2(said.waitFor(QStringLiteral(" açıldı"), 2), qPrintable(said.all()));
    QCOMPARE(::write(till.fd(), "back", 4), ssize_t(4));
    QCOMPARE(second.read(4), QByteArray("back"));
}

// The log says what went which way, named; past its limit it starts anew,
// the full one kept as FILE.1, neither ever larger than the limit.
void TestPassThrough::logStaysUnderItsLimit()
{
    SettingsFolder folder;
    PseudoTerminal real;
    const QString link = folder.path() + QStringLiteral("/ekran.tty");
    const QString log = folder.path() + QStringLiteral("/destek.log");
    VirtualDisplay display(QStringLiteral("vfd2x20"), link, false,
                           {QStringLiteral("--through"), real.slavePath(), QStringLiteral("--log"),
                            log, QStringLiteral("--log-max"), QStringLiteral("4096")});
    QVERIFY(display.started());
    Said said(display.process());
    QVERIFY2(said.waitFor(QStringLiteral(" açıldı")), qPrintable(said.all()));
    Till till(link);
    QVERIFY(till.ok());
    const QByteArray sent = QByteArray("\x1bQAFIYAT 12,50 TL\r").repeated(200);
    for (qsizetype at = 0; at < sent.size(); at += 64) {
        const QByteArray piece = sent.mid(at, 64);
        QCOMPARE(::write(till.fd(), piece.constData(), std::size_t(piece.size())),
                 ssize_t(piece.size()));
        QCOMPARE(real.read(piece.size()), piece);
    }
    // An answer, then the end: the newest lines say what went which way.
    QCOMPARE(::write(real.masterFd(), "OK", 2), ssize_t(2));
    pollfd p{till.fd(), POLLIN, 0};
    QVERIFY(::poll(&p, 1, 20000) == 1);
    char answer[2] = {};
    QCOMPARE(::read(till.fd(), answer, 2), ssize_t(2));
    display.process().terminate();
    QVERIFY(display.process().waitForFinished(10000));
    QFile f(log);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    QVERIFY2(text.contains(QStringLiteral("  →  1B 51 41 46 49 59 41 54 20 31 32 2C 35 30 20 54 4C "
                                          "0D  <ESC>QAFIYAT 12,50 TL<CR>\n")),
             qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("  →      ESC Q A \"FIYAT 12,50 TL\" CR üst satır\n")));
    QVERIFY(text.contains(QStringLiteral("  ←  4F 4B  OK\n")));
    QVERIFY(text.endsWith(real.slavePath() + QStringLiteral(" kapandı\n")));
    QVERIFY(QFileInfo::exists(log + QStringLiteral(".1")));
    QVERIFY(QFileInfo(log).size() <= 4096);
    QVERIFY(QFileInfo(log + QStringLiteral(".1")).size() <= 4096);
    QVERIFY(QFileInfo(log + QStringLiteral(".1")).size() > 3000);
    QVERIFY(!QFileInfo::exists(log + QStringLiteral(".2")));
}

// The window's "GERÇEK EKRAN…": the operator takes the device offered, the
// till's bytes go through and the display's come back, both in the log;
// "AYRIL" leaves it, and the till's bytes stay with the virtual display.
void TestPassThrough::windowJoinsAndLeaves()
{
    SettingsFolder folder;
    PseudoTerminal real;
    ::fcntl(real.masterFd(), F_SETFL, ::fcntl(real.masterFd(), F_GETFL) | O_NONBLOCK);
    VirtualLine line;
    QVERIFY(line.makeLink(folder.path() + QStringLiteral("/ekran.tty")));
    DisplayWindow window(QStringLiteral("vfd2x20"), Emulation::Epson, std::nullopt, line.device(),
                         line.link());
    connect(&line, &VirtualLine::received, &window, &DisplayWindow::receive);
    connect(&line, &VirtualLine::drained, &window, &DisplayWindow::flushLog);
    ThroughSwitch join(line, std::nullopt, nullptr);
    join.showIn(window);
    window.offerThrough(real.slavePath());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto *button = window.findChild<QPushButton *>(QStringLiteral("through"));
    QVERIFY(button);

    // The choice is a dialog of its own: take what it offers.
    QString offered;
    QTimer answer;
    answer.setInterval(5);
    connect(&answer, &QTimer::timeout, [&] {
        auto *dialog = qobject_cast<QInputDialog *>(QApplication::activeModalWidget());
        if (dialog == nullptr || !dialog->isVisible())
            return;
        offered = dialog->textValue();
        dialog->accept();
    });
    answer.start();
    QTest::mouseClick(button, Qt::LeftButton);
    answer.stop();
    QCOMPARE(offered, real.slavePath());
    QCOMPARE(join.device(), real.slavePath());
    QCOMPARE(button->text(), QStringLiteral("AYRIL"));
    QTRY_VERIFY(logOf(window).join(u'\n').contains(real.slavePath() + QStringLiteral(" açıldı")));

    Till till(line.link());
    QVERIFY(till.ok());
    ::fcntl(till.fd(), F_SETFL, ::fcntl(till.fd(), F_GETFL) | O_NONBLOCK);
    QCOMPARE(::write(till.fd(), "\x1b@AB", 4), ssize_t(4));
    QByteArray atDisplay;
    QTRY_COMPARE((atDisplay += arrived(real.masterFd())), QByteArray("\x1b@AB"));
    QCOMPARE(::write(real.masterFd(), "OK", 2), ssize_t(2));
    QByteArray atTill;
    QTRY_COMPARE((atTill += arrived(till.fd())), QByteArray("OK"));
    QTRY_VERIFY(logOf(window).filter(QStringLiteral("  ← 4F 4B  OK")).size() == 1);
    QVERIFY(logOf(window).filter(QStringLiteral("  → 1B 40 41 42")).size() == 1);

    QTest::mouseClick(button, Qt::LeftButton); // AYRIL
    QCOMPARE(join.device(), QString());
    QCOMPARE(button->text(), QStringLiteral("GERÇEK EKRAN…"));
    QVERIFY(logOf(window).join(u'\n').contains(real.slavePath() + QStringLiteral(" kapandı")));
    const int free = ::open(QFile::encodeName(real.slavePath()).constData(), O_RDWR | O_NOCTTY);
    QVERIFY(free >= 0);
    QCOMPARE(::flock(free, LOCK_EX | LOCK_NB), 0);
    ::close(free);
    QCOMPARE(::write(till.fd(), "CD", 2), ssize_t(2));
    QTRY_VERIFY(!logOf(window).filter(QStringLiteral("43 44  CD")).isEmpty());
    QVERIFY(logOf(window).filter(QStringLiteral("→ 43 44")).isEmpty());
    QCOMPARE(real.rest(), QByteArray());
}

// A till that reads none of the display's answers: they wait (in bounded
// buffers), and the till's own bytes still reach the display.
void TestPassThrough::pausedDirectionHoldsNotTheOther()
{
    SettingsFolder folder;
    PseudoTerminal real;
    ::fcntl(real.masterFd(), F_SETFL, ::fcntl(real.masterFd(), F_GETFL) | O_NONBLOCK);
    const QString link = folder.path() + QStringLiteral("/ekran.tty");
    VirtualDisplay display(QStringLiteral("led8"), link, false,
                           {QStringLiteral("--through"), real.slavePath()});
    QVERIFY(display.started());
    Said said(display.process());
    QVERIFY2(said.waitFor(QStringLiteral(" açıldı")), qPrintable(said.all()));
    Till till(link);
    QVERIFY(till.ok());

    // The display answers until nothing more is taken from it.
    const QByteArray chunk(4096, 'A');
    qint64 answered = 0;
    for (;;) {
        pollfd p{real.masterFd(), POLLOUT, 0};
        if (::poll(&p, 1, 2000) != 1)
            break; // nothing taken for a while: every buffer on the way is full
        const ssize_t n = ::write(real.masterFd(), chunk.constData(), std::size_t(chunk.size()));
        if (n > 0)
            answered += n;
        QVERIFY2(answered < (64 << 20), "the answers are taken without end");
    }
    QVERIFY(answered > 0);
    // The other way still flows, byte for byte.
    const QByteArray sent = randomBytes(256 << 10, 3);
    qsizetype written = 0;
    QByteArray got;
    while (got.size() < sent.size()) {
        pollfd p[2] = {{till.fd(), short(written < sent.size() ? POLLOUT : 0), 0},
                       {real.masterFd(), POLLIN, 0}};
        QVERIFY2(::poll(p, 2, 20000) > 0,
                 qPrintable(QStringLiteral("%1 of %2 arrived").arg(got.size()).arg(sent.size())));
        if ((p[0].revents & POLLOUT) != 0) {
            const ssize_t n =
                ::write(till.fd(), sent.constData() + written,
                        std::size_t(std::min<qsizetype>(4096, sent.size() - written)));
            written += std::max<ssize_t>(n, 0);
        }
        if ((p[1].revents & POLLIN) != 0)
            got += arrived(real.masterFd());
    }
    QVERIFY(got == sent);
    // And the answers held back come whole once the till reads them.
    QByteArray atTill;
    while (atTill.size() < answered) {
        pollfd p{till.fd(), POLLIN, 0};
        QVERIFY2(::poll(&p, 1, 20000) == 1,
                 qPrintable(QStringLiteral("%1 of %2 answers").arg(atTill.size()).arg(answered)));
        atTill += arrived(till.fd());
    }
    QCOMPARE(atTill, QByteArray(answered, 'A'));
}

// A sender that keeps the line full must not hold the display's event loop:
// signals, painting and the other direction wait for its next turn. The hook
// writes back every byte read, so the line is never empty while it runs.
void TestPassThrough::fullLineLetsTheLoopTurn()
{
    VirtualLine line;
    QVERIFY2(line.isValid(), qPrintable(line.error()));
    DisplayWindow window(QStringLiteral("vfd2x20"), Emulation::Epson, std::nullopt, line.device(),
                         QString());
    connect(&line, &VirtualLine::received, &window, &DisplayWindow::receive);
    const int sender = ::open(QFile::encodeName(line.device()).constData(),
                              O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    QVERIFY2(sender >= 0, std::strerror(errno));
    const QByteArray chunk(4096, 'A');
    const auto fill = [&] {
        while (::write(sender, chunk.constData(), size_t(chunk.size())) > 0) {
        }
    };
    fill();

    // Far more than a turn may read: past it the hook stops filling, so a
    // loop that reads until the line is empty ends, and is caught.
    constexpr qint64 kStarved = 16 << 20;
    constexpr qint64 kPerTurn = 64 * 1024;
    qint64 sinceTurn = 0;
    qint64 most = 0;
    bool filling = true;
    VirtualLine::injectEachRead([&](qsizetype n) {
        sinceTurn += n;
        most = std::max(most, sinceTurn);
        if (sinceTurn > kStarved)
            filling = false;
        if (filling)
            fill();
    });
    int turns = 0;
    bool drained = false;
    connect(&line, &VirtualLine::drained, [&] { drained = true; });
    QTimer turn;
    turn.setInterval(0);
    connect(&turn, &QTimer::timeout, [&] {
        if (sinceTurn > 0)
            ++turns;
        sinceTurn = 0;
        if (turns == 20)
            filling = false;
    });
    turn.start();
    QTRY_VERIFY_WITH_TIMEOUT(drained || !filling, 60000);
    const bool drainedWhileFilling = drained && filling;
    filling = false;
    QTRY_VERIFY_WITH_TIMEOUT(drained, 60000);
    VirtualLine::injectEachRead({});
    ::close(sender);

    QVERIFY2(!drainedWhileFilling, "the line emptied while the sender kept it full");
    QVERIFY2(most <= kPerTurn, qPrintable(QStringLiteral("%1 bytes read in one turn").arg(most)));
    QVERIFY(turns >= 20);
}

QTEST_MAIN(TestPassThrough)
#include "tst_passthrough.moc"
