#pragma once

#include "cli.h"

#include <QMutex>
#include <QString>
#include <QStringList>
#include <QThread>
#include <QWaitCondition>

// The operator's answers from standard input, read on a thread of their own
// so that a wait for one can end after a pause.
class OperatorInput {
public:
    OperatorInput() = default;
    ~OperatorInput();
    OperatorInput(const OperatorInput &) = delete;
    OperatorInput &operator=(const OperatorInput &) = delete;

    // The next line; waits without end when pauseSeconds is 0. Nothing when
    // the pause ran out or the input ended (after the pause, if there is one).
    // Input that is no answer (a NUL byte, a line beyond the longest answer
    // there can be) is not read on; the answer says why.
    Answer next(int pauseSeconds);

private:
    void start();

    QThread *reader_ = nullptr;
    QMutex mutex_;
    QWaitCondition arrived_;
    QStringList lines_;
    bool ended_ = false;
    QString unusable_;
};
