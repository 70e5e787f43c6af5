#include "operatorinput.h"

#include <QDeadlineTimer>

#include <cstdio>
#include <string>

OperatorInput::~OperatorInput()
{
    // A reader still waiting for the operator is left to end with the
    // process: no read can be called off.
    if (reader_ != nullptr && reader_->wait(QDeadlineTimer(0)))
        delete reader_;
}

void OperatorInput::start()
{
    reader_ = QThread::create([this] {
        std::string line;
        int c = 0;
        for (;;) {
            c = std::getchar();
            if (c == EOF || c == '\n') {
                QMutexLocker lock(&mutex_);
                if (c == '\n' || !line.empty())
                    lines_.append(QString::fromLocal8Bit(line.data(), qsizetype(line.size())));
                line.clear();
                if (c == EOF)
                    ended_ = true;
                arrived_.wakeAll();
                if (c == EOF)
                    return;
            } else {
                line.push_back(char(c));
            }
        }
    });
    reader_->start();
}

std::optional<QString> OperatorInput::next(int pauseSeconds)
{
    if (reader_ == nullptr)
        start();
    const QDeadlineTimer deadline = pauseSeconds > 0
                                        ? QDeadlineTimer(std::chrono::seconds(pauseSeconds))
                                        : QDeadlineTimer(QDeadlineTimer::Forever);
    QMutexLocker lock(&mutex_);
    for (;;) {
        if (!lines_.isEmpty())
            return lines_.takeFirst();
        // Input that ended still leaves the operator the pause to look.
        if (ended_ && pauseSeconds == 0)
            return std::nullopt;
        if (!arrived_.wait(&mutex_, deadline))
            return std::nullopt;
    }
}
