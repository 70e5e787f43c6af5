// A virtual customer display on a pseudo-terminal.
#include "displaymodel.h"
#include "displaywindow.h"
#include "setup.h"
#include "supportlog.h"
#include "throughswitch.h"
#include "virtualline.h"

#include "app/windowprogram.h"
#include "display/serialplatform.h"
#include "settings/ayarmodul.h"
#include "settings/codepage.h"

#include <QApplication>
#include <QScreen>
#include <QSocketNotifier>
#include <QTextStream>

#include <cerrno>
#include <csignal>
#include <optional>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Goes to standard output with exit code 0 when help is asked for, and to standard error after the
// complaint, with exit code 2, when the arguments are wrong.
const char *const kUsage =
    "usage: sanalekran [--model led8|vfd2x20] [--emulation SET] [--table NAME]\n"
    "                  [--link PATH] [--headless] [--configure] [--beside]\n"
    "                  [--through DEVICE [--speed N] [--log FILE [--log-max BYTES]]]\n"
    "\n"
    "A customer display on a pseudo-terminal. Send to it through the link\n"
    "(default: sanalekran.tty beside this program; for an installed copy in\n"
    "$XDG_RUNTIME_DIR, else in ~/.config/musteriekrani).\n"
    "  --model      led8: 8-digit LED (default); vfd2x20: two lines of 20 characters\n"
    "  --emulation  the 2x20 display's command set: epson, cd5220, utc or aedex\n"
    "               (default karma: the common commands of several); implies vfd2x20\n"
    "  --table      the character table the 2x20 display draws bytes 0x80-0xFF\n"
    "               through: pc437, pc850, pc857, pc858, windows-1252 or windows-1254\n"
    "               (default windows-1254 under karma, pc437 under a command set)\n"
    "  --headless   no window; prints what the display shows after each change\n"
    "  --beside     open the window at the right edge of the screen\n"
    "  --configure  when the settings file holds no port yet,\n"
    "               store a free port number mapped to the link, at 9600, and\n"
    "               take it back when the display ends; when it cannot be\n"
    "               stored, say why and end\n"
    "  --through    between a till and a real display: every byte goes on to\n"
    "               DEVICE and every answer back, unchanged and in order\n"
    "  --speed      the real line's speed (default: the till's own settings)\n"
    "  --log        append a log a support desk can read to FILE, kept under\n"
    "               --log-max bytes (default 10485760) with one older FILE.1\n";

// What the command line asked for, with defaults for what it leaves out. The optional members tell
// an option not given from one given with some value; model stays empty until parse() has seen
// every argument and can choose it.
struct Options {
    QString model;
    Emulation emulation = Emulation::Mixed;
    std::optional<codepage::Table> table;
    QString link;
    QString through;
    std::optional<qint32> speed;
    QString log;
    qint64 logMax = SupportLog::kDefaultMax;
    bool headless = false;
    bool configure = false;
    bool beside = false;
};

// A connected pair of sockets: the handler writes to the second end and the event loop watches the
// first. It has file scope because a signal handler is passed nothing but the signal's number.
int signalPipe[2] = {-1, -1};

// Only what is safe in a signal handler: one write that cannot block, and
// errno as it was.
void onSignal(int)
{
    // The handler may interrupt code between a failed call and its look at errno, and the write
    // below can change errno.
    const int saved = errno;
    const char c = 1;
    // The byte's value carries nothing, its arrival is the message. If the socket is full the
    // write fails, which does no harm: bytes already waiting there wake the loop just as well.
    [[maybe_unused]] const auto n = ::write(signalPipe[1], &c, 1);
    errno = saved;
}

// The options that take the next argument as their value. Each needs its branch in takeValue(): a
// name added only here would be accepted and its value silently dropped, since ok starts out true.
const QStringList kValueOptions = {
    QStringLiteral("--model"), QStringLiteral("--emulation"), QStringLiteral("--table"),
    QStringLiteral("--link"),  QStringLiteral("--through"),   QStringLiteral("--speed"),
    QStringLiteral("--log"),   QStringLiteral("--log-max"),
};

// Stores one value and checks it. On a refusal the option may already hold the refused value, so
// the caller must look at error before it uses o.
void takeValue(const QString &arg, const QString &v, Options &o, QString &error)
{
    bool ok = true;
    if (arg == u"--model") {
        o.model = v;
        // A model is built only to learn whether the name is known, and is destroyed at once;
        // main() builds the one that is used.
        ok = makeModel(v) != nullptr;
    } else if (arg == u"--emulation") {
        const auto e = emulationByName(v);
        o.emulation = e.value_or(Emulation::Mixed);
        ok = e.has_value();
    } else if (arg == u"--table") {
        o.table = codepage::tableByName(v);
        ok = o.table.has_value();
    } else if (arg == u"--link") {
        o.link = v;
    } else if (arg == u"--through") {
        o.through = v;
        ok = !v.isEmpty();
    } else if (arg == u"--speed") {
        o.speed = v.toInt(&ok);
        // Text that is no number, or one too large for an int, has already made ok false; a number
        // must also lie within the two limits, both included.
        ok = ok && *o.speed >= display::kLowestSpeed && *o.speed <= display::kHighestSpeed;
    } else if (arg == u"--log") {
        o.log = v;
        ok = !v.isEmpty();
    } else if (arg == u"--log-max") {
        o.logMax = v.toLongLong(&ok);
        // The smallest size taken is 1024 bytes: 1023 is refused.
        ok = ok && o.logMax >= 1024;
    }
    if (!ok)
        error = QStringLiteral("%1 \"%2\": not a value it takes").arg(arg, v);
}

// Options are read before the application object exists: the headless mode
// needs no window system.
bool parse(int argc, char *argv[], Options &o, QString &error)
{
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        // Steps i past the value so that the loop does not read it as an option. Whatever follows
        // is taken as it stands: in "--link --headless" the link is named "--headless" and the
        // window still opens.
        auto value = [&]() -> QString {
            if (i + 1 >= argc) {
                error = QStringLiteral("option %1 needs a value").arg(arg);
                return {};
            }
            return QString::fromLocal8Bit(argv[++i]);
        };
        if (arg == u"--headless") {
            o.headless = true;
        } else if (arg == u"--configure") {
            o.configure = true;
        } else if (arg == u"--beside") {
            o.beside = true;
        } else if (kValueOptions.contains(arg)) {
            const QString v = value();
            // Without this check a missing value would reach takeValue() as an empty string, and
            // its complaint could replace the one that names the real cause.
            if (error.isEmpty())
                takeValue(arg, v, o, error);
        } else {
            error = QStringLiteral("unknown argument \"%1\"").arg(arg);
        }
        if (!error.isEmpty())
            return false;
    }
    // A set or a table is the 2×20 display's; alone, the 8-digit one starts.
    const bool twoLines = o.emulation != Emulation::Mixed || o.table.has_value();
    // Chosen after the loop, so the order of the options does not matter: "--table pc857" alone
    // gives vfd2x20, no options at all give led8.
    if (o.model.isEmpty())
        o.model = twoLines ? QStringLiteral("vfd2x20") : QStringLiteral("led8");
    // Reached with a model the user named: "--model led8 --table pc857" is refused rather than one
    // of the two being ignored.
    if (twoLines && o.model != u"vfd2x20") {
        error = QStringLiteral("an emulation or a table needs --model vfd2x20");
        return false;
    }
    // In the window a real display can be joined later; without one they
    // would go with nothing.
    if (o.headless && o.through.isEmpty() && (o.speed || !o.log.isEmpty())) {
        error = QStringLiteral("--speed and --log go with --through");
        return false;
    }
    return true;
}

// Help and wrong usage end the program before anything is opened: the exit
// code, or nothing to go on.
std::optional<int> readOptions(int argc, char *argv[], Options &options)
{
    // A pass of its own before parse(), so that a request for help is answered even when other
    // arguments are wrong.
    for (int i = 1; i < argc; ++i) {
        if (qstrcmp(argv[i], "--help") == 0 || qstrcmp(argv[i], "-h") == 0) {
            QTextStream(stdout) << kUsage;
            return 0;
        }
    }
    QString error;
    if (!parse(argc, argv, options, error)) {
        QTextStream(stderr) << "sanalekran: " << error << '\n' << kUsage;
        return 2;
    }
    return std::nullopt;
}

// Every signal that would end the display by default ends it through its own
// clean-up: the link goes and the stored port is given back. A closed
// standard output (the reader of a pipe went away) ends it so too.
bool endOnSignals(QCoreApplication *app)
{
    // The pair must exist before the handlers are installed, as they write to it. Non-blocking
    // keeps a full socket from stalling the handler, and close-on-exec keeps both ends out of
    // programs started from here.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, signalPipe) != 0)
        return false;
    // The application owns the notifier. A signal that comes before exec() is not lost: its byte
    // waits in the socket and ends the loop soon after it starts.
    auto *notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, app);
    QObject::connect(notifier, &QSocketNotifier::activated, app, &QCoreApplication::quit);
    // Zeroed, so no flags and no extra blocked signals. As SA_RESTART is not set, a blocking
    // system call that one of these signals interrupts may fail with EINTR.
    struct sigaction action {};
    action.sa_handler = onSignal;
    for (int s : {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGPIPE, SIGUSR1, SIGUSR2, SIGALRM})
        ::sigaction(s, &action, nullptr);
    return true;
}

// The pseudo-terminal and its link, said on the standard output.
bool openLine(VirtualLine &line, const QString &link, QTextStream &out, QTextStream &err)
{
    if (ayarmodul::settingsFolder().isEmpty()) {
        err << "sanalekran: cannot tell the folder of the settings file; stopped\n";
        return false;
    }
    if (!line.isValid()) {
        err << "sanalekran: no pseudo-terminal: " << line.error() << '\n';
        return false;
    }
    const QString where = link.isEmpty() ? defaultLink() : link;
    if (where.isEmpty()) {
        err << "sanalekran: cannot make the folder " << ayarmodul::settingsFolder()
            << " for the link; stopped\n";
        return false;
    }
    if (!line.makeLink(where)) {
        err << "sanalekran: " << line.error() << '\n';
        return false;
    }
    out << "sanalekran: " << line.device() << " <- " << line.link() << '\n';
    // Flushed at once, since a reader of a pipe would otherwise not learn the device and link
    // while the event loop runs.
    out.flush();
    // The lambda keeps a reference to err, so the stream must outlive the line; main() declares it
    // first for that.
    QObject::connect(&line, &VirtualLine::released, [&err] {
        err << "sanalekran: a sender ended without closing the line; released it\n";
        err.flush();
    });
    return true;
}

// Stores the link as a port if none is stored. The result has to be kept until the end:
// takeBackPort() needs it to know what to undo.
StoreResult configure(const VirtualLine &line, QTextStream &out, QTextStream &err)
{
    const StoreResult r = storeAsPortIfNone(ayarmodul::ayaryolu(), line.link());
    (r.outcome == StoreResult::Failed ? err : out) << "sanalekran: " << r.message << '\n';
    out.flush();
    err.flush();
    return r;
}

// Without a window, what the display shows is printed after each change.
void printChanges(VirtualLine &line, DisplayModel *model, QTextStream &out)
{
    QObject::connect(&line, &VirtualLine::received, [model, &out](const QByteArray &bytes) {
        // Bytes that leave the display unchanged, as feed() reports it, print nothing; otherwise
        // the whole state is printed, not just the part that changed.
        if (!model->feed(bytes))
            return;
        for (const QString &l : model->state())
            out << l << '\n';
        out.flush();
    });
}

// The caller owns the window and must keep it for as long as the event loop runs. It gets the
// line's bytes through the connections made here and, like the placement message, these are in
// place before show().
std::unique_ptr<DisplayWindow> showWindow(VirtualLine &line, const Options &options,
                                          QTextStream &out)
{
    auto window = std::make_unique<DisplayWindow>(options.model, options.emulation, options.table,
                                                  line.device(), line.link());
    QObject::connect(&line, &VirtualLine::received, window.get(), &DisplayWindow::receive);
    QObject::connect(&line, &VirtualLine::drained, window.get(), &DisplayWindow::flushLog);
    if (options.beside) {
        // At the right edge of the screen, clear of the main window, which
        // opens at the left; the run command starts it once this is said.
        window->placeBeside();
        QObject::connect(window.get(), &DisplayWindow::placed, [&out](bool beside) {
            out << (beside ? "sanalekran: window placed at the right edge\n"
                           : "sanalekran: window placed over the main window's sample texts\n");
            out.flush();
        });
    }
    window->show();
    return window;
}

// The real display behind the virtual one, and the log of what passes.
struct Through {
    // Declared before join, which holds a plain pointer to it: members are destroyed in reverse
    // order, so the log outlives its user.
    std::unique_ptr<SupportLog> log;
    std::unique_ptr<ThroughSwitch> join;
};

// Makes the switch whether or not a device was named, as one may be chosen in the window later.
// The log stays null when none was asked for; one that cannot be opened stops the start.
bool startThrough(Through &t, VirtualLine &line, const Options &o, QTextStream &err)
{
    if (!o.log.isEmpty()) {
        t.log = std::make_unique<SupportLog>(o.log, o.logMax);
        if (!t.log->isOpen()) {
            err << "sanalekran: cannot write the log " << o.log << ": " << t.log->error() << '\n';
            return false;
        }
    }
    t.join = std::make_unique<ThroughSwitch>(line, o.speed, t.log.get());
    CommandLog names =
        o.model == u"led8" ? CommandLog(CommandReader::led8()) : CommandLog(o.emulation);
    // A table the user gave wins; otherwise the bytes are read through the one the emulation
    // starts with. With led8 it is always the latter, because parse() refuses a table there.
    names.setTable(o.table.value_or(Vfd2x20Model::factoryTable(o.emulation)));
    t.join->setNames(names);
    return true;
}

// Needs the switch made by startThrough(). A null window means headless: events then go to
// standard error, and answers from the real display are not shown.
void showThrough(Through &t, DisplayWindow *window, const QString &device, QTextStream &err)
{
    if (window != nullptr) {
        window->offerThrough(device);
        QObject::connect(t.join.get(), &ThroughSwitch::event, window, &DisplayWindow::note);
        QObject::connect(t.join.get(), &ThroughSwitch::answered, window,
                         &DisplayWindow::receiveBack);
        QObject::connect(t.join.get(), &ThroughSwitch::joined, window, &DisplayWindow::setThrough);
        QObject::connect(window, &DisplayWindow::throughChosen, t.join.get(), &ThroughSwitch::use);
    } else {
        QObject::connect(t.join.get(), &ThroughSwitch::event, [&err](const QString &text) {
            err << "sanalekran: " << text << '\n';
            err.flush();
        });
    }
    // Comes last, so that events raised while the device is being joined already have a listener.
    // The name is empty when --through was not given.
    t.join->use(device);
}

} // namespace

// The order of the declarations below matters, as they are destroyed in reverse: the streams
// outlast the line whose lambdas write to them, and the switch goes before the window and the line
// it works with.
int main(int argc, char *argv[])
{
    display::platform::keepStandardDescriptors();
    Options options;
    if (const std::optional<int> code = readOptions(argc, argv, options))
        return *code;

    std::unique_ptr<QCoreApplication> app;
    if (options.headless)
        app = std::make_unique<QCoreApplication>(argc, argv);
    else
        app = app::startWindowProgram(argc, argv, app::kSanalEkran);
    QTextStream out(stdout);
    QTextStream err(stderr);
    // Done before the link is made and a port stored, so that from then on these signals leave
    // through exec() and the steps after it.
    if (!endOnSignals(app.get()))
        return 1;

    VirtualLine line;
    if (!openLine(line, options.link, out, err))
        return 1;
    // Without --configure the result is Kept, which makes takeBackPort() return at once with
    // nothing to say.
    const StoreResult stored =
        options.configure ? configure(line, out, err) : StoreResult{StoreResult::Kept, {}};
    // A display nothing points at would only look as if it were set up.
    if (stored.outcome == StoreResult::Failed)
        return 1;

    std::unique_ptr<DisplayModel> model =
        makeModel(options.model, options.emulation, options.table);
    std::unique_ptr<DisplayWindow> window;
    Through through;
    if (!startThrough(through, line, options, err))
        return 1;
    if (options.headless)
        printChanges(line, model.get(), out);
    else
        window = showWindow(line, options, out);
    showThrough(through, window.get(), options.through, err);
    const int code = app->exec();
    // Runs while the line still exists, since its link is compared with the one in the settings
    // file. Only a port stored by this run is taken back.
    if (const QString said = takeBackPort(ayarmodul::ayaryolu(), line.link(), stored);
        !said.isEmpty())
        out << "sanalekran: " << said << '\n';
    return code;
}
