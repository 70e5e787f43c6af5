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

#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kRuns = 400;
constexpr int kScans = 100;
constexpr int kStarts = 10;
// Stored in the settings for the test runs and used to work out the wire time. rawRun sets B9600
// by itself, so the two must change together.
constexpr int kSpeed = 9600;
constexpr int kHops = 1000;
constexpr qsizetype kEachWay = 10 << 20;
constexpr int kMoreProcesses = 1000;

// Takes the values by copy, so the caller's order stays. With an even count it gives the upper of
// the two middle values: 400 times give index 200, the 201st smallest. The list must not be empty.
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
        // What a run left in the pseudo-terminal is taken out after the clock was read, so
        // emptying it costs the figure nothing and output does not pile up over the runs.
        if (drain)
            drain->readAll(0);
    }
    return median(times);
}

QByteArray message(int test)
{
    // The test's writes are joined into one buffer, so rawRun needs a single write call however
    // many writes the test is made of.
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
    // A non-blocking write may take only part of the bytes. That counts as a failure too, and the
    // descriptor is still closed before the result is returned.
    const bool ok = ::write(fd, bytes.constData(), std::size_t(bytes.size())) == bytes.size();
    ::tcdrain(fd);
    ::close(fd);
    return ok;
}

void print(QTextStream &out, const char *name, double value, int decimals = 1)
{
    out << name << ": " << QString::number(value, 'f', decimals) << '\n';
    // Flushed at once, so figures already taken stay visible when a later step ends the bench with
    // qFatal.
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
    // Ports 2 to 6 and 8 to 10 get paths in the temporary folder that nothing here creates, so
    // just two of the ten can open. timeScans stops the bench on any other count.
    for (int n = 1; n <= 10; ++n) {
        const QString device = n == 1   ? line.slavePath()
                               : n == 7 ? second.slavePath()
                                        : folder + QStringLiteral("/absent%1").arg(n);
        ayarmodul::ayaryaz(QStringLiteral("portlar"), QStringLiteral("com%1").arg(n), device, file);
    }
}

// A test run against a bare open-write-drain-close of the same bytes, and
// both against the bytes' time on the wire.
void timeRuns(QTextStream &out, display::MSComm &comm, PseudoTerminal &line, const QString &folder,
              const QList<int> &tests, const QByteArray &beside = {})
{
    const QByteArray device = QFile::encodeName(line.slavePath());
    for (int test : tests) {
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
        // Ten bits go out per byte: a start bit, eight data bits and a stop bit. 96 bytes at 9600
        // baud take 960 * 1e6 / 9600 = 100,000 microseconds.
        const double wireMicros = double(bytes.size()) * 10 * 1e6 / kSpeed;
        const QByteArray suffix = ".test" + QByteArray::number(test) + beside;
        print(out, ("run_us" + suffix).constData(), run);
        print(out, ("raw_us" + suffix).constData(), raw);
        print(out, ("run_vs_wire" + suffix).constData(), run / wireMicros, 4);
    }
}

void timeScans(QTextStream &out, display::MSComm &comm, const QString &file,
               const QByteArray &beside = {})
{
    const double scan = medianMicros(kScans, [&] {
        if (display::scanPorts(comm, QString::number(kSpeed)).size() != 2)
            qFatal("scan did not find the two ports");
    });
    // The device paths are looked up before the clock starts, so the raw figure holds the opens
    // and closes alone and no settings reading.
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
    print(out, ("scan_us" + beside).constData(), scan);
    print(out, ("scan_raw_us" + beside).constData(), scanRaw);
}

// Idle processes beside the bench, as on a till that runs many programs:
// the checks before an open look at every process. Each waits for the end
// of a pipe, so they go with the bench however it ends.
class IdleProcesses {
public:
    explicit IdleProcesses(int count)
    {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0)
            qFatal("no pipe");
        for (int i = 0; i < count; ++i) {
            // A child inherits both pipe ends and must close the writing one first. While a
            // sibling held it open, closing end_ in the parent would not end the reads.
            const pid_t pid = ::fork();
            if (pid == 0) {
                ::close(fds[1]);
                ::prctl(PR_SET_PDEATHSIG, SIGKILL);
                char c;
                // Nothing is ever written, so the read ends with 0 when the last writing end
                // closes; only a signal makes it try again. _exit then leaves without running the
                // exit handlers copied from the parent.
                while (::read(fds[0], &c, 1) < 0 && errno == EINTR) {
                }
                ::_exit(0);
            }
            if (pid < 0)
                qFatal("fork failed after %d processes", i);
            pids_.push_back(pid);
        }
        ::close(fds[0]);
        end_ = fds[1];
    }
    // The order matters: closing the pipe makes the children's reads return, and the waits then
    // collect them. Waiting first would block for good.
    ~IdleProcesses()
    {
        ::close(end_);
        for (const pid_t pid : pids_)
            ::waitpid(pid, nullptr, 0);
    }
    IdleProcesses(const IdleProcesses &) = delete;
    IdleProcesses &operator=(const IdleProcesses &) = delete;

private:
    std::vector<pid_t> pids_;
    int end_ = -1;
};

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
        // The helper prints its one line after its window is exposed, so the first output marks
        // the end of the start. The time includes creating the process.
        if (!p.waitForReadyRead(10000))
            qFatal("start-up helper did not answer");
        starts.push_back(double(t.nsecsElapsed()) / 1e6);
        p.waitForFinished(10000);
        // The peak memory comes in KiB: 51200 becomes 50 MB here. The largest of the starts is
        // kept, not the median.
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

// The virtual display between a till and a display: both sides
// pseudo-terminals, the till's opened raw as a till program opens it.
struct ThroughRig {
    PseudoTerminal real;
    QProcess display;
    int till = -1;

    explicit ThroughRig(const QString &folder)
    {
        const QString link = folder + QStringLiteral("/arada.tty");
        // What the display shows is not read here: it must not fill a pipe.
        display.setStandardOutputFile(QProcess::nullDevice());
        // waitForReadyRead looks at the current read channel, and the announcement awaited below
        // comes on standard error.
        display.setReadChannel(QProcess::StandardError);
        display.start(QStringLiteral(SANALEKRAN_PATH),
                      {QStringLiteral("--headless"), QStringLiteral("--link"), link,
                       QStringLiteral("--through"), real.slavePath()});
        QByteArray said;
        // The announcement may arrive in pieces, so the text is gathered until it holds the word.
        // Ten seconds of silence or the end of the process also leave the loop, and the check
        // after it tells the cases apart.
        while (!said.contains(" açıldı") && display.waitForReadyRead(10000))
            said += display.readAllStandardError();
        if (!said.contains(" açıldı"))
            qFatal("the pass-through did not open its device");
        // Non-blocking, because bothWays writes and reads this end in one loop and must not get
        // stuck in a full write while the other direction waits.
        till = ::open(QFile::encodeName(link).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        termios tio{};
        if (till < 0 || ::tcgetattr(till, &tio) != 0)
            qFatal("cannot open the pass-through's link");
        ::cfmakeraw(&tio);
        ::tcsetattr(till, TCSANOW, &tio);
    }
    ~ThroughRig()
    {
        ::close(till);
        display.terminate();
        display.waitForFinished(10000);
    }
};

// One byte from the till's write to the display's read, many times.
std::vector<double> hopTimes(ThroughRig &rig)
{
    std::vector<double> hops;
    char c = 'a';
    for (int i = 0; i < kHops; ++i) {
        QElapsedTimer t;
        t.start();
        // The next byte is written only after the last one was read, so a hop is delay alone, with
        // no queue before it.
        if (::write(rig.till, &c, 1) != 1)
            qFatal("write to the pass-through failed");
        pollfd p{rig.real.masterFd(), POLLIN, 0};
        char got = 0;
        if (::poll(&p, 1, 5000) != 1 || ::read(rig.real.masterFd(), &got, 1) != 1 || got != c)
            qFatal("a byte did not come through");
        hops.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    return hops;
}

// Random bytes both ways at once; the time until both arrived whole.
double bothWays(ThroughRig &rig)
{
    QRandomGenerator rng(7);
    QByteArray out[2] = {QByteArray(kEachWay, Qt::Uninitialized),
                         QByteArray(kEachWay, Qt::Uninitialized)};
    for (QByteArray &b : out)
        for (char &c : b)
            c = char(rng.bounded(256));
    // Index 0 is the till's end and 1 the display's. out[i] is what end i sends; it is read at the
    // other end and so gathered in in[i].
    QByteArray in[2];
    qsizetype sent[2] = {0, 0};
    const int fds[2] = {rig.till, rig.real.masterFd()};
    QElapsedTimer t;
    t.start();
    while (in[0].size() < kEachWay || in[1].size() < kEachWay) {
        pollfd p[2];
        // POLLOUT is asked for only while bytes are left to send. A writable end would otherwise
        // make poll return at once and keep the loop spinning while the last bytes arrive.
        for (int i = 0; i < 2; ++i)
            p[i] = {fds[i], short(POLLIN | (sent[i] < kEachWay ? POLLOUT : 0)), 0};
        if (::poll(p, 2, 10000) <= 0)
            qFatal("the pass-through stopped moving bytes");
        for (int i = 0; i < 2; ++i) {
            if ((p[i].revents & POLLOUT) != 0) {
                const ssize_t n =
                    ::write(fds[i], out[i].constData() + sent[i],
                            std::size_t(std::min<qsizetype>(65536, kEachWay - sent[i])));
                sent[i] += std::max<ssize_t>(n, 0);
            }
            if ((p[i].revents & POLLIN) != 0) {
                char buf[65536];
                const ssize_t n = ::read(fds[i], buf, sizeof buf);
                if (n > 0)
                    in[1 - i].append(buf, n);
            }
        }
    }
    if (in[0] != out[0] || in[1] != out[1])
        qFatal("the pass-through changed the bytes");
    return double(t.nsecsElapsed()) / 1e9;
}

void timeThrough(QTextStream &out, const QString &folder)
{
    ThroughRig rig(folder);
    std::vector<double> hops = hopTimes(rig);
    // Sorted once for both figures: of 1000 hops, the median is index 500 and the 95th percentile
    // index 950.
    std::sort(hops.begin(), hops.end());
    print(out, "through_ms.median", hops[hops.size() / 2], 3);
    print(out, "through_ms.p95", hops[hops.size() * 95 / 100], 3);
    print(out, "through_s.10mb_each_way", bothWays(rig), 2);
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
    timeRuns(out, comm, line, dir.path(), {4, 6});
    timeScans(out, comm, file);
    {
        // The block ends the idle processes before the start-up, stall and pass-through figures
        // are taken, so they weigh on just the two measurements inside.
        const IdleProcesses many(kMoreProcesses);
        timeRuns(out, comm, line, dir.path(), {4}, ".more_processes");
        timeScans(out, comm, file, ".more_processes");
    }
    timeStarts(out, dir.path());
    timeStalls(out);
    timeThrough(out, dir.path());
    return 0;
}
