#include "lineworker.h"

#include <QThread>

#include <utility>

namespace display {
namespace {

// Started and ended on the windows' thread only; atomic all the same, as a
// job may ask.
std::atomic_int running{0};

// One operation's thread: runs its function once and ends.
class JobThread final : public QThread {
public:
    explicit JobThread(std::function<void()> run) : run_(std::move(run)) {}

protected:
    void run() override { run_(); }

private:
    std::function<void()> run_;
};

} // namespace

LineWorker::LineWorker(PortResolver resolve, QObject *parent)
    : QObject(parent), resolve_(std::move(resolve))
{
}

LineWorker::~LineWorker()
{
    if (!thread_)
        return;
    stop();
    thread_->wait();
    thread_.reset();
    --running;
}

bool LineWorker::anyBusy()
{
    return running > 0;
}

bool LineWorker::start(Job job, std::function<void()> done)
{
    if (thread_ || running > 0)
        return false;
    ++running;
    stop_ = false;
    done_ = std::move(done);
    // The control, and the port inside it, belong to the thread that uses
    // them: made there, closed there when the job returns.
    thread_ = std::make_unique<JobThread>([resolve = resolve_, job = std::move(job)] {
        MSComm comm(resolve);
        job(comm);
    });
    connect(thread_.get(), &QThread::finished, this, &LineWorker::ended);
    thread_->start();
    return true;
}

void LineWorker::stop()
{
    stop_ = true;
    // Heard by a write or a drain in progress: it gives up at its next look
    // rather than send the rest at the line's speed.
    if (thread_)
        thread_->requestInterruption();
}

void LineWorker::post(std::function<void()> fn)
{
    QMetaObject::invokeMethod(this, std::move(fn), Qt::QueuedConnection);
}

void LineWorker::ended()
{
    thread_->wait();
    thread_.reset();
    --running;
    // Last: done may show a message box or start the next operation.
    if (const std::function<void()> done = std::exchange(done_, {}))
        done();
}

} // namespace display
