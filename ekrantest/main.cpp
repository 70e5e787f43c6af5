#include "cli.h"
#include "console.h"
#include "operatorinput.h"

#include "display/serialplatform.h"
#include "display/stoprequest.h"
#include "settings/ayarmodul.h"

#include <QCoreApplication>

#include <csignal>
#include <cstdio>
#include <cstdlib>

namespace {

// The shell's code for a program a signal ended.
void endBySignal(int signal)
{
    std::_Exit(128 + signal);
}

void onStopSignal(int signal)
{
    display::stop::request(signal);
}

} // namespace

int main(int argc, char *argv[])
{
    display::platform::keepStandardDescriptors();
    QCoreApplication app(argc, argv);
    // Ended in the middle of a send, the line is closed and its lock removed
    // first.
    display::stop::setEnder(endBySignal);
    for (int signal : {SIGINT, SIGTERM})
        std::signal(signal, onStopSignal);
#ifdef SIGHUP
    std::signal(SIGHUP, onStopSignal);
#endif
    const std::unique_ptr<QIODevice> outDevice = openConsoleStream(stdout);
    const std::unique_ptr<QIODevice> errDevice = openConsoleStream(stderr);
    QTextStream out(outDevice.get());
    QTextStream err(errDevice.get());
    if (ayarmodul::settingsFolder().isEmpty()) {
        err << "ekrantest: cannot tell the folder of the settings file; stopped\n";
        return 1;
    }
    OperatorInput input;
    int code = runCli(app.arguments().mid(1), ayarmodul::settingsFolder(), out, err,
                      [&input](int pauseSeconds) { return input.next(pauseSeconds); });
    // Output that did not arrive (a full disk, a closed pipe) is a failure too.
    out.flush();
    if (out.status() != QTextStream::Ok || std::fflush(stdout) != 0 || std::ferror(stdout)) {
        err << "ekrantest: cannot write the output\n";
        code = code == 0 ? 1 : code;
    }
    return code;
}
