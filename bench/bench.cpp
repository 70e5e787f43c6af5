// Measures the tool against its floor: a test run through the library
// against the same work done with plain POSIX calls, a whole port scan, and
// the window program's start-up. Prints one "name: value" line per figure.
#include "display/portmap.h"
#include "display/portscan.h"
#include "display/testrun.h"
#include "pseudoterminal.h"
#include "settings/ayarmodul.h"
#include "settings/codepage.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <fcntl.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kRuns = 400;
constexpr int kScans = 100;
constexpr int kStarts = 10;
constexpr int kSpeed = 9600;

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

template <typename F> double medianMicros(int runs, F &&f, PseudoTerminal *drain = nullptr)
{
    std::vector<double> times;
    times.reserve(std::size_t(runs));
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        f();
        times.push_back(double(t.nsecsElapsed()) / 1000.0);
        if (drain)
            drain->readAll(0);
    }
    return median(times);
}

QByteArray message(int test)
{
    QByteArray all;
    for (const QString &w : display::layoutWrites(test, display::SampleTexts{}))
        all += codepage::encode(w);
    return all;
}

bool rawRun(const QByteArray &device, const QByteArray &bytes)
{
    const int fd = ::open(device.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    termios t{};
    ::tcgetattr(fd, &t);
    ::cfmakeraw(&t);
    ::cfsetspeed(&t, B9600);
    ::tcsetattr(fd, TCSANOW, &t);
    const bool ok = ::write(fd, bytes.constData(), std::size_t(bytes.size())) == bytes.size();
    ::tcdrain(fd);
    ::close(fd);
    return ok;
}

void print(QTextStream &out, const char *name, double value, int decimals = 1)
{
    out << name << ": " << QString::number(value, 'f', decimals) << '\n';
    out.flush();
}

// A settings folder where port 1 and port 7 are the two lines and the other
// numbers point at nothing.
void mapPorts(const QString &file, const PseudoTerminal &line, const PseudoTerminal &second,
              const QString &folder)
{
    ayarmodul::ayaryaz(QStringLiteral("ayar"), QStringLiteral("teraziport"), QStringLiteral("1"),
                       file);
    ayarmodul::ayaryaz(QStringLiteral("ayar"), QStringLiteral("terazihiz"), QString::number(kSpeed),
                       file);
    for (int n = 1; n <= 10; ++n) {
        const QString device = n == 1   ? line.slavePath()
                               : n == 7 ? second.slavePath()
                                        : folder + QStringLiteral("/absent%1").arg(n);
        ayarmodul::ayaryaz(QStringLiteral("portlar"), QStringLiteral("com%1").arg(n), device, file);
    }
}

// A test run against a bare open-write-drain-close of the same bytes, and
// both against the bytes' time on the wire.
void timeRuns(QTextStream &out, display::MSComm &comm, PseudoTerminal &line, const QString &folder)
{
    const QByteArray device = QFile::encodeName(line.slavePath());
    for (int test : {4, 6}) {
        const QByteArray bytes = message(test);
        const double run = medianMicros(
            kRuns,
            [&] {
                if (!display::runTest(test, display::SampleTexts{}, comm, folder).done)
                    qFatal("run failed");
            },
            &line);
        const double raw = medianMicros(
            kRuns,
            [&] {
                if (!rawRun(device, bytes))
                    qFatal("raw run failed");
            },
            &line);
        const double wireMicros = double(bytes.size()) * 10 * 1e6 / kSpeed;
        const QByteArray suffix = ".test" + QByteArray::number(test);
        print(out, ("run_us" + suffix).constData(), run);
        print(out, ("raw_us" + suffix).constData(), raw);
        print(out, ("run_vs_wire" + suffix).constData(), run / wireMicros, 4);
    }
}

void timeScans(QTextStream &out, display::MSComm &comm, const QString &file)
{
    const double scan = medianMicros(kScans, [&] {
        if (display::scanPorts(comm, QString::number(kSpeed)).size() != 2)
            qFatal("scan did not find the two ports");
    });
    QList<QByteArray> paths;
    for (int n = 1; n <= 10; ++n)
        paths.append(QFile::encodeName(display::portDevice(n, file)));
    const double scanRaw = medianMicros(kScans, [&] {
        for (const QByteArray &p : paths) {
            const int fd = ::open(p.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0)
                ::close(fd);
        }
    });
    print(out, "scan_us", scan);
    print(out, "scan_raw_us", scanRaw);
}

// The window program's start: process start to main window shown.
void timeStarts(QTextStream &out, const QString &folder)
{
    const QString startup =
        QCoreApplication::applicationDirPath() + QStringLiteral("/bench_startup");
    std::vector<double> starts;
    double rss = 0;
    for (int i = 0; i < kStarts; ++i) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        p.setProcessEnvironment(env);
        QElapsedTimer t;
        t.start();
        p.start(startup, {folder});
        if (!p.waitForReadyRead(10000))
            qFatal("start-up helper did not answer");
        starts.push_back(double(t.nsecsElapsed()) / 1e6);
        p.waitForFinished(10000);
        rss = std::max(rss, p.readAllStandardOutput().trimmed().toDouble() / 1024.0);
    }
    print(out, "start_ms", median(starts));
    print(out, "rss_mb", rss);
}

// The windows' answer while slow line operations run, from a program of its
// own (it needs the windows).
void timeStalls(QTextStream &out)
{
    QProcess stall;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    stall.setProcessEnvironment(env);
    stall.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    stall.start(QCoreApplication::applicationDirPath() + QStringLiteral("/bench_uistall"));
    if (!stall.waitForFinished(120000) || stall.exitCode() != 0)
        qFatal("ui stall helper failed");
    out << stall.readAllStandardOutput();
    out.flush();
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTemporaryDir dir;
    const QString file = ayarmodul::ayaryolu(dir.path());
    PseudoTerminal line;
    PseudoTerminal second;
    mapPorts(file, line, second, dir.path());

    out << "cores: " << std::thread::hardware_concurrency() << '\n';
    display::MSComm comm(display::portsFrom(dir.path()));
    timeRuns(out, comm, line, dir.path());
    timeScans(out, comm, file);
    timeStarts(out, dir.path());
    timeStalls(out);
    return 0;
}
