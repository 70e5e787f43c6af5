#pragma once

#include "mscomm.h"

#include <QObject>

#include <atomic>
#include <functional>
#include <memory>

class QThread;

namespace display {

// Runs a window's line operations off the window's thread. Each operation
// gets a serial control of its own, made and used on a thread of its own,
// and `done` runs back on the owner's thread once the job has returned and
// the port is closed. One operation runs in the whole program at a time, so
// at most one port is open at once.
class LineWorker : public QObject {
    Q_OBJECT
public:
    using Job = std::function<void(MSComm &comm)>;

    explicit LineWorker(PortResolver resolve, QObject *parent = nullptr);
    // Asks a running job to stop and waits for it: the port is closed and
    // the thread gone when this returns. A pending `done` is not run.
    ~LineWorker() override;
    LineWorker(const LineWorker &) = delete;
    LineWorker &operator=(const LineWorker &) = delete;

    // Starts the job; false, and nothing runs, while an operation runs
    // anywhere in the program.
    bool start(Job job, std::function<void()> done = {});
    bool busy() const { return thread_ != nullptr; }
    // Whether an operation runs anywhere in the program.
    static bool anyBusy();

    // Asks the job to end at its next check, after the port it is on.
    void stop();
    // For the job: whether it was asked to stop. Any thread.
    bool stopRequested() const { return stop_; }
    // For the job: runs fn on the owner's thread, in the order posted, unless
    // the worker is gone by then.
    void post(std::function<void()> fn);

private:
    void ended();

    PortResolver resolve_;
    std::unique_ptr<QThread> thread_;
    std::function<void()> done_;
    std::atomic_bool stop_{false};
};

} // namespace display
