#include "cli.h"

#include "settings/ayarmodul.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    return runCli(app.arguments().mid(1), ayarmodul::programKlasoru(), out, err);
}
