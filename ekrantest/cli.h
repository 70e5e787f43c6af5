#pragma once

#include <QString>
#include <QStringList>
#include <QTextStream>

// The command-line front: the display tests from a terminal or a script.
// Exit codes: 0 done, 1 the run or scan failed, 2 wrong usage.
int runCli(const QStringList &args, const QString &settingsFolder, QTextStream &out,
           QTextStream &err);
