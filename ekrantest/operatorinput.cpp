#include "operatorinput.h"

#include <QDeadlineTimer>

#include <cstdio>
#include <string>

OperatorInput::~OperatorInput()
{
    if (reader_ == nullptr)
        return;
    bool ended = false;
    {
        QMutexLocker lock(&mutex_);
        ended = ended_;
    }
    // A reader that saw the input end is on its way out: wait for it, or it
    // may still run when the program ends. One still waiting for the
    // operator is left to end with the process: no read can be called off.
    if (reader_->wait(ended ? QDeadlineTimer(QDeadlineTimer::Forever) : QDeadlineTimer(0)))
        delete reader_;
}

namespace {

// Far more than "y", "q" or an empty line: input beyond it is not typed.
constexpr std::size_t kLongestAnswer = 256;

} // namespace

void OperatorInput::start()
{
    reader_ = QThread::create([this] {
        std::string line;
        int c = 0;
        for (;;) {
            c = std::getchar();
            if (c == '\0' || (c != EOF && c != '\n' && line.size() >= kLongestAnswer)) {
                // Stop reading: the memory stays flat whatever follows.
                QMutexLocker lock(&mutex_);
                unusable_ =
                    c == '\0'
                        ? QStringLiteral("the input is not text (a NUL byte)")
                        : QStringLiteral("an answer is longer than %1 bytes").arg(kLongestAnswer);
                ended_ = true;
                arrived_.wakeAll();
                return;
            }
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

Answer OperatorInput::next(int pauseSeconds)
{
    if (reader_ == nullptr)
        start();
    const QDeadlineTimer deadline = pauseSeconds > 0
                                        ? QDeadlineTimer(std::chrono::seconds(pauseSeconds))
                                        : QDeadlineTimer(QDeadlineTimer::Forever);
    QMutexLocker lock(&mutex_);
    for (;;) {
        if (!lines_.isEmpty())
            return Answer(lines_.takeFirst());
        if (!unusable_.isEmpty()) {
            Answer refused;
            refused.unusable = unusable_;
            return refused;
        }
        // Input that ended still leaves the operator the pause to look.
        if (ended_ && pauseSeconds == 0)
            return {};
        if (!arrived_.wait(&mutex_, deadline))
            return {};
    }
}
