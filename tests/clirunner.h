#pragma once

// Runs the command-line front in this process, as the program would.

#include "cli.h"

#include <QDir>
#include <QString>
#include <QTextStream>

struct CliResult {
    int code;
    QString out;
    QString err;
};

inline CliResult cli(const QStringList &args, const QString &folder = QDir::tempPath())
{
    QString out;
    QString err;
    QTextStream outStream(&out);
    QTextStream errStream(&err);
    const int code = runCli(args, folder, outStream, errStream);
    outStream.flush();
    errStream.flush();
    return {code, out, err};
}

inline const QString H1B = QStringLiteral("48 65 78 24 28 31 42 29");
inline const QString H51 = QStringLiteral("48 65 78 24 28 35 31 29");
inline const QString H41 = QStringLiteral("48 65 78 24 28 34 31 29");
inline const QString H0D = QStringLiteral("48 65 78 24 28 30 44 29");
