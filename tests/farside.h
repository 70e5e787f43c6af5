#pragma once

// The far end of a pseudo-terminal line as a device would be: one that
// echoes what it reads, one that answers with fixed bytes, one that stays
// silent. It keeps every byte that arrived, so a test can say what was sent.

#include "pseudoterminal.h"

#include <QByteArray>
#include <QMutex>
#include <QMutexLocker>

#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

class FarSide {
public:
    enum class Mode { Echo, Answer, Silent };

    FarSide(PseudoTerminal &line, Mode mode, QByteArray answer = {})
        : fd_(line.masterFd()), mode_(mode), answer_(std::move(answer))
    {
        if (::pipe2(stop_, O_CLOEXEC) == 0)
            thread_ = std::thread([this] { serve(); });
    }
    ~FarSide() { stop(); }
    FarSide(const FarSide &) = delete;
    FarSide &operator=(const FarSide &) = delete;

    bool running() const { return thread_.joinable(); }

    // Ends the far side; what arrived until then, read to the last byte the
    // line holds.
    QByteArray stop()
    {
        if (thread_.joinable()) {
            const char c = 0;
            if (::write(stop_[1], &c, 1) == 1)
                thread_.join();
            ::close(stop_[0]);
            ::close(stop_[1]);
            readAvailable();
        }
        const QMutexLocker lock(&mutex_);
        return received_;
    }

private:
    // Reads what the line holds now; false when the line is gone.
    bool readAvailable()
    {
        pollfd p{fd_, POLLIN, 0};
        char buffer[512];
        while (::poll(&p, 1, 0) == 1 && (p.revents & POLLIN) != 0) {
            const ssize_t n = ::read(fd_, buffer, sizeof buffer);
            if (n <= 0)
                return false;
            {
                const QMutexLocker lock(&mutex_);
                received_.append(buffer, n);
            }
            reply(QByteArray(buffer, n));
        }
        return true;
    }

    void reply(const QByteArray &in)
    {
        if (mode_ == Mode::Echo)
            write(in);
        else if (mode_ == Mode::Answer && !answered_) {
            answered_ = true;
            write(answer_);
        }
    }

    void write(const QByteArray &bytes)
    {
        for (qsizetype done = 0; done < bytes.size();) {
            const ssize_t n = ::write(fd_, bytes.constData() + done, size_t(bytes.size() - done));
            if (n <= 0)
                return;
            done += n;
        }
    }

    void serve()
    {
        pollfd p[2] = {{fd_, POLLIN, 0}, {stop_[0], POLLIN, 0}};
        while (::poll(p, 2, -1) >= 0 && (p[1].revents & POLLIN) == 0) {
            if ((p[0].revents & POLLIN) != 0 && !readAvailable())
                return;
            // A line hung up with nothing to read: only the stop is left to wait for.
            if ((p[0].revents & POLLIN) == 0 && (p[0].revents & (POLLHUP | POLLERR)) != 0)
                p[0].fd = -1;
        }
    }

    int fd_;
    Mode mode_;
    QByteArray answer_;
    bool answered_ = false;
    int stop_[2] = {-1, -1};
    std::thread thread_;
    QMutex mutex_;
    QByteArray received_;
};
