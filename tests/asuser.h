#pragma once

// Runs a piece of a test as another user. Root ignores file modes, so a test
// about rights runs its check in a child that has dropped root: supplementary
// groups first, then group, then user, or the child keeps root's group 0.

#include <QByteArray>

#include <functional>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

inline constexpr uid_t kNobody = 65534;
inline constexpr gid_t kNogroup = 65534;

inline bool becomeUser(uid_t uid, gid_t gid, const std::vector<gid_t> &groups = {})
{
    return ::setgroups(groups.size(), groups.empty() ? nullptr : groups.data()) == 0 &&
           ::setgid(gid) == 0 && ::setuid(uid) == 0 && ::getuid() == uid && ::geteuid() == uid;
}

struct ChildResult {
    bool ran = false; // the child dropped its rights and finished
    QByteArray output;
};

// Runs body in a child as uid/gid with the given supplementary groups and
// returns what body returned. When this process is not root, body runs as
// this user.
inline ChildResult runAs(uid_t uid, gid_t gid, const std::vector<gid_t> &groups,
                         const std::function<QByteArray()> &body)
{
    int fds[2];
    if (::pipe(fds) != 0)
        return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        if (::geteuid() == 0 && !becomeUser(uid, gid, groups))
            ::_exit(100);
        // Whatever happens in body, the child never returns into the test.
        QByteArray out;
        try {
            out = body();
        } catch (...) {
            ::_exit(102);
        }
        qsizetype done = 0;
        while (done < out.size()) {
            const ssize_t n =
                ::write(fds[1], out.constData() + done, std::size_t(out.size() - done));
            if (n <= 0)
                ::_exit(101);
            done += n;
        }
        ::_exit(0);
    }
    ::close(fds[1]);
    ChildResult result;
    char buf[4096];
    for (;;) {
        const ssize_t n = ::read(fds[0], buf, sizeof buf);
        if (n > 0) {
            result.output.append(buf, n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        break;
    }
    ::close(fds[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    result.ran = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return result;
}

inline ChildResult runAsNobody(const std::function<QByteArray()> &body)
{
    return runAs(kNobody, kNogroup, {}, body);
}
