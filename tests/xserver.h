#pragma once

// A real X server for the tests that need one: Xvfb at a chosen screen size,
// optionally with a window manager, and xdotool to type and to read windows.
// A tool that is missing fails the test with its name; nothing is skipped.

#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include <fcntl.h>
#include <unistd.h>

// How long a wait for a window or a program's word on the X server may take
// before the test fails: the wait ends as soon as it comes, so the bound is
// generous, for a loaded machine under the sanitizers.
inline constexpr int kWaitMs = 60000;

class XServer {
public:
    // Starts Xvfb; it tells its display number through a pipe once it
    // accepts clients, so nothing waits on a clock.
    bool start(const QString &screen)
    {
        for (const char *tool : {"Xvfb", "xdotool", "xprop", "xwininfo"}) {
            if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()) {
                error_ = QStringLiteral("%1 is missing: install xvfb, xdotool and x11-utils "
                                        "(./scripts/setup)")
                             .arg(QLatin1StringView(tool));
                return false;
            }
        }
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0)
            return false;
        const int writeEnd = ::fcntl(fds[1], F_DUPFD, 10); // inherited: no CLOEXEC
        ::close(fds[1]);
        server_.setProgram(QStringLiteral("Xvfb"));
        // Without -noreset the server resets each time its last client
        // leaves, and a program connecting just then is turned away: an X
        // tool's look followed by a program's start met that on a busy
        // machine (32 of 600 connections of two tools in turn, none with it).
        server_.setArguments({QStringLiteral("-displayfd"), QString::number(writeEnd),
                              QStringLiteral("-screen"), QStringLiteral("0"),
                              screen + QStringLiteral("x24"), QStringLiteral("-nolisten"),
                              QStringLiteral("tcp"), QStringLiteral("-noreset")});
        server_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        server_.start();
        ::close(writeEnd);
        QByteArray number;
        char c = 0;
        while (::read(fds[0], &c, 1) == 1 && c != '\n')
            number += c;
        ::close(fds[0]);
        if (number.isEmpty()) {
            error_ = QStringLiteral("Xvfb did not start");
            return false;
        }
        display_ = QStringLiteral(":") + QString::fromLatin1(number);
        return true;
    }

    // Starts a window manager and waits until it has taken the screen.
    bool startWindowManager()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("openbox")).isEmpty()) {
            error_ = QStringLiteral("openbox is missing: install openbox (./scripts/setup)");
            return false;
        }
        wm_.setProcessEnvironment(environment());
        wm_.setProcessChannelMode(QProcess::MergedChannels);
        // Seen once on a loaded machine: openbox ended before taking a fresh
        // server. What is tested is the windows under a manager, not its
        // start, so it is given a second and third try; the cause is kept.
        for (int attempt = 0; attempt < 3; ++attempt) {
            wm_.start(QStringLiteral("openbox"), {});
            while (wm_.state() != QProcess::NotRunning) {
                if (run(QStringLiteral("xprop"),
                        {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")})
                        .contains("window id"))
                    return true;
                wm_.waitForFinished(50);
            }
            error_ += QStringLiteral("openbox ended with %1: %2\n")
                          .arg(wm_.exitCode())
                          .arg(QString::fromLocal8Bit(wm_.readAll()));
        }
        return false;
    }

    ~XServer()
    {
        for (QProcess *p : {&wm_, &server_}) {
            p->terminate();
            p->waitForFinished();
        }
    }

    QString display() const { return display_; }
    QString error() const { return error_; }

    // The environment of a program shown on this server.
    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), display_);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        return env;
    }

    // Runs an X tool against this server and returns what it printed.
    QByteArray run(const QString &tool, const QStringList &arguments) const
    {
        QProcess p;
        p.setProcessEnvironment(environment());
        p.start(tool, arguments);
        p.waitForFinished(-1);
        return p.readAllStandardOutput();
    }

    // The visible windows of a program, by its window class (xdotool's search).
    QStringList windows(const QString &program) const
    {
        const QByteArray out = run(QStringLiteral("xdotool"),
                                   {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                    QStringLiteral("--class"), program});
        return QString::fromLatin1(out).split(u'\n', Qt::SkipEmptyParts);
    }

private:
    QProcess server_;
    QProcess wm_;
    QString display_;
    QString error_;
};
