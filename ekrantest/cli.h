#pragma once

#include <QString>
#include <QStringList>
#include <QTextStream>

#include <functional>
#include <optional>

// The command-line front: the display tests from a terminal or a script.
// Exit codes: 0 done, 1 the run or scan failed, 2 wrong usage.

// The operator's next answer, a line without its end: waited for without end
// when pauseSeconds is 0, else for at most that long. Nothing when the time
// ran out or the input ended.
using AskOperator = std::function<std::optional<QString>(int pauseSeconds)>;

int runCli(
    const QStringList &args, const QString &settingsFolder, QTextStream &out, QTextStream &err,
    const AskOperator &ask = [](int) { return std::nullopt; });
