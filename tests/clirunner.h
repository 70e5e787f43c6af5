#pragma once

// Runs the command-line front in this process, as the program would.

#include "cli.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QTextStream>

#include <optional>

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

// The one object a command prints with --json, on one line that ends the
// output, checked for what every object carries: the command, its exit
// status, and a cause exactly when it failed. Empty, with the reason in
// `why`, when the output is anything else.
inline std::optional<QJsonObject> jsonResult(const CliResult &r, const QString &command,
                                             QString &why)
{
    if (!r.out.endsWith(u'\n') || r.out.count(u'\n') != 1) {
        why = QStringLiteral("not one line: ") + r.out;
        return std::nullopt;
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(r.out.toUtf8(), &error);
    if (!document.isObject()) {
        why = QStringLiteral("no JSON object (%1): %2").arg(error.errorString(), r.out);
        return std::nullopt;
    }
    const QJsonObject object = document.object();
    const bool ok = r.code == 0;
    if (object.value(u"command") != command || object.value(u"exit_status") != r.code ||
        object.value(u"ok") != ok || object.value(u"cause").isObject() == ok ||
        (ok && !object.value(u"cause").isNull())) {
        why = QStringLiteral("exit status %1, but: %2").arg(r.code).arg(r.out);
        return std::nullopt;
    }
    return object;
}

inline const QString H1B = QStringLiteral("48 65 78 24 28 31 42 29");
inline const QString H51 = QStringLiteral("48 65 78 24 28 35 31 29");
inline const QString H41 = QStringLiteral("48 65 78 24 28 34 31 29");
inline const QString H0D = QStringLiteral("48 65 78 24 28 30 44 29");
