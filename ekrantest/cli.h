#pragma once

#include <QString>
#include <QStringList>
#include <QTextStream>

#include <functional>
#include <optional>

// The command-line front: the display tests from a terminal or a script.
// Exit codes: 0 done, 1 the run or scan failed, 2 wrong usage.

// What the operator answered.
struct Answer {
    // Not explicit: an answerer may give the line alone.
    Answer(std::optional<QString> l = std::nullopt) : line(std::move(l)) {}
    std::optional<QString> line; // nothing: the time ran out or the input ended
    QString unusable;            // why the input cannot be read on, or empty
};

// The operator's next answer, a line without its end: waited for without end
// when pauseSeconds is 0, else for at most that long.
using AskOperator = std::function<Answer(int pauseSeconds)>;

int runCli(
    const QStringList &args, const QString &settingsFolder, QTextStream &out, QTextStream &err,
    const AskOperator &ask = [](int) { return Answer{}; });
