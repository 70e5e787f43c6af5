#include "cli.h"
#include "operatorinput.h"

#include "settings/ayarmodul.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    OperatorInput input;
    int code = runCli(app.arguments().mid(1), ayarmodul::ayarKlasoru(), out, err,
                      [&input](int pauseSeconds) { return input.next(pauseSeconds); });
    // Output that did not arrive (a full disk, a closed pipe) is a failure too.
    out.flush();
    if (out.status() != QTextStream::Ok || std::fflush(stdout) != 0 || std::ferror(stdout)) {
        err << "ekrantest: cannot write the output\n";
        code = code == 0 ? 1 : code;
    }
    return code;
}
