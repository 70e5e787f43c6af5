#pragma once

// A small file system of this test's own that can be filled to the last
// block: a tmpfs mounted in a private mount namespace. Needs root; without it
// the tests that use it fail and say why.

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cerrno>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

class SmallDisk {
public:
    explicit SmallDisk(int megabytes = 2)
    {
        if (::geteuid() != 0) {
            reason_ = QStringLiteral("a full disk needs a tmpfs of its own, which needs root");
            return;
        }
        // The mount is seen by this thread and the children it starts only.
        if (::unshare(CLONE_NEWNS) != 0 ||
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
            reason_ = QStringLiteral("no private mount namespace here");
            return;
        }
        const QByteArray options = "size=" + QByteArray::number(megabytes) + "m";
        if (!dir_.isValid() || ::mount("tmpfs", QFile::encodeName(dir_.path()).constData(), "tmpfs",
                                       0, options.constData()) != 0) {
            reason_ = QStringLiteral("cannot mount a tmpfs");
            return;
        }
        mounted_ = true;
    }
    ~SmallDisk()
    {
        if (mounted_)
            ::umount2(QFile::encodeName(dir_.path()).constData(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk &) = delete;
    SmallDisk &operator=(const SmallDisk &) = delete;

    bool ready() const { return mounted_; }
    QString reason() const { return reason_; }
    QString path() const { return dir_.path(); }

    // Writes zeros until the file system has no block left.
    bool fill() const
    {
        const QByteArray name = QFile::encodeName(path() + QStringLiteral("/.fill"));
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        if (fd < 0)
            return false;
        const QByteArray block(4096, '\0');
        bool full = false;
        for (;;) {
            const ssize_t n = ::write(fd, block.constData(), std::size_t(block.size()));
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                full = errno == ENOSPC;
                break;
            }
            if (n < block.size()) {
                // The last few bytes: write on one at a time until refused.
                continue;
            }
        }
        ::close(fd);
        return full;
    }
    void release() const { QFile::remove(path() + QStringLiteral("/.fill")); }

private:
    QTemporaryDir dir_;
    QString reason_;
    bool mounted_ = false;
};
