#pragma once

// A real serial port with hooks in its steps, put in through the serial
// line factory: a test holds an open or a drain at a gate, a benchmark makes
// them take the time a real wire or a slow device takes.

#include "display/serialline.h"
#include "threads.h"

#include <QMutex>
#include <QMutexLocker>
#include <QStringList>
#include <QThread>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

struct LineHooks {
    // Before a device is opened, with its path.
    std::function<void(const QString &device)> open;
    // After a device has opened.
    std::function<void()> afterOpen;
    // What an open of the device answers instead of opening, as the system
    // answers for a device this user may not open; Ok opens.
    std::function<display::SerialLine::Result(const QString &device)> openAnswer;
    // Before a drain, with the bytes written since the open and the speed.
    std::function<void(qint64 bytes, qint32 speed)> drain;

    QStringList opened() const
    {
        const QMutexLocker lock(&mutex);
        return opened_;
    }
    // The speed each of those opens set the line to.
    QList<qint32> speeds() const
    {
        const QMutexLocker lock(&mutex);
        return speeds_;
    }
    // The size of each write, in order.
    QList<qsizetype> writes() const
    {
        const QMutexLocker lock(&mutex);
        return writes_;
    }
    void noteWrite(qsizetype size)
    {
        const QMutexLocker lock(&mutex);
        writes_.append(size);
    }
    void noteOpen(const QString &device, qint32 speed)
    {
        const QMutexLocker lock(&mutex);
        opened_.append(device);
        speeds_.append(speed);
    }

private:
    mutable QMutex mutex;
    QStringList opened_;
    QList<qint32> speeds_;
    QList<qsizetype> writes_;
};

class HookedLine final : public display::SerialLine {
public:
    explicit HookedLine(LineHooks &hooks) : hooks_(hooks) {}

    Result open(const QString &device, const display::LineSettings &s) override
    {
        hooks_.noteOpen(device, s.speed);
        if (hooks_.open)
            hooks_.open(device);
        speed_ = s.speed;
        written_ = 0;
        if (const Result answer = hooks_.openAnswer ? hooks_.openAnswer(device) : Result::Ok;
            answer != Result::Ok)
            return answer;
        const Result result = real_->open(device, s);
        if (result == Result::Ok && hooks_.afterOpen)
            hooks_.afterOpen();
        return result;
    }
    Result configure(const display::LineSettings &s) override
    {
        speed_ = s.speed;
        return real_->configure(s);
    }
    Result write(QByteArrayView bytes, int idleMs) override
    {
        written_ += bytes.size();
        hooks_.noteWrite(bytes.size());
        return real_->write(bytes, idleMs);
    }
    Result drain(int idleMs) override
    {
        if (hooks_.drain)
            hooks_.drain(written_, speed_);
        return real_->drain(idleMs);
    }
    void discard() override { real_->discard(); }
    QByteArray read(qsizetype max, QDeadlineTimer deadline) override
    {
        return real_->read(max, deadline);
    }
    std::optional<display::platform::ModemLines> modemLines() override
    {
        return real_->modemLines();
    }
    void close() override { real_->close(); }
    bool isOpen() const override { return real_->isOpen(); }
    std::optional<display::platform::PortHandle> handle() const override { return real_->handle(); }
    QString errorText() const override { return real_->errorText(); }

private:
    LineHooks &hooks_;
    std::unique_ptr<display::SerialLine> real_ = display::makeSerialPortLine();
    qint32 speed_ = 0;
    qint64 written_ = 0;
};

// Every serial control made while this lives gets a hooked line.
class HookedLines {
public:
    explicit HookedLines(LineHooks &hooks)
    {
        display::setSerialLineFactory([&hooks] { return std::make_unique<HookedLine>(hooks); });
    }
    ~HookedLines() { display::setSerialLineFactory({}); }
    HookedLines(const HookedLines &) = delete;
    HookedLines &operator=(const HookedLines &) = delete;
};

// Where a line operation waits until the test lets it on. It also lets go
// when the operation's thread is asked to end (its window closes), and, so
// that a window that waits for the operation on its own thread cannot hang
// the test, after twenty seconds.
class Gate {
public:
    void pass()
    {
        std::unique_lock lock(mutex_);
        ++entered_;
        thread_ = thisThread();
        holding_ = true;
        changed_.notify_all();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!open_ && !QThread::currentThread()->isInterruptionRequested() &&
               std::chrono::steady_clock::now() < deadline)
            changed_.wait_for(lock, std::chrono::milliseconds(5));
        holding_ = false;
    }
    void open()
    {
        const std::lock_guard lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }
    bool holding() const
    {
        const std::lock_guard lock(mutex_);
        return holding_;
    }
    int entered() const
    {
        const std::lock_guard lock(mutex_);
        return entered_;
    }
    // The thread that came to the gate last.
    ThreadNumber thread() const
    {
        const std::lock_guard lock(mutex_);
        return thread_;
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    bool open_ = false;
    bool holding_ = false;
    int entered_ = 0;
    ThreadNumber thread_{};
};
