#pragma once

// The virtual display as a child process, headless, behind a link: what it
// shows is read from its output.

#include "asuser.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QProcess>
#include <QStringList>

#include <unistd.h>

// The virtual display, headless, behind a link in the settings folder.
class VirtualDisplay {
public:
    VirtualDisplay(const QString &model, const QString &link, bool asNobody = false,
                   const QStringList &extra = {})
        : link_(link)
    {
        // As an ordinary user when root runs the tests: root ignores the
        // terminal's exclusive mode.
        if (asNobody && ::geteuid() == 0)
            process_.setChildProcessModifier([] {
                if (!becomeUser(kNobody, kNogroup))
                    ::_exit(100);
            });
        process_.start(QStringLiteral(SANALEKRAN_PATH),
                       QStringList{QStringLiteral("--headless"), QStringLiteral("--model"), model,
                                   QStringLiteral("--link"), link} +
                           extra);
        // A sanitizer build on a loaded machine can take seconds to start.
        if (process_.waitForReadyRead(60000))
            started_ = process_.readLine().startsWith("sanalekran: ");
    }
    ~VirtualDisplay()
    {
        process_.terminate();
        process_.waitForFinished(5000);
    }
    bool started() const { return started_; }
    QProcess &process() { return process_; }

    // Waits until the display shows `last`, printed after the previous
    // successful wait: a state it showed before does not count again, so
    // each wait answers only to what the step before it caused.
    bool waitFor(const QStringList &last, int timeoutMs = 30000)
    {
        QDeadlineTimer deadline(timeoutMs);
        for (;;) {
            printed_ += QString::fromUtf8(process_.readAllStandardOutput())
                            .split(u'\n', Qt::SkipEmptyParts);
            if (printed_.size() - seen_ >= last.size() &&
                printed_.mid(printed_.size() - last.size()) == last) {
                seen_ = printed_.size();
                return true;
            }
            if (deadline.hasExpired() || process_.state() != QProcess::Running)
                return false;
            process_.waitForReadyRead(int(std::min<qint64>(100, deadline.remainingTime())));
        }
    }
    QStringList printed() const { return printed_; }

    // Waits until the display says this on its standard error.
    bool waitForError(const QByteArray &text, int timeoutMs = 30000)
    {
        QElapsedTimer timer;
        timer.start();
        while (!errors_.contains(text) && timer.elapsed() < timeoutMs) {
            process_.waitForReadyRead(100);
            errors_ += process_.readAllStandardError();
        }
        return errors_.contains(text);
    }

private:
    QProcess process_;
    QString link_;
    QStringList printed_;
    qsizetype seen_ = 0; // printed_ up to here answered an earlier wait
    QByteArray errors_;
    bool started_ = false;
};
