#include "settingsfile.h"

#include "settingsfile_platform.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

// POSIX: the file is checked before it is opened, read without blocking and
// replaced by a rename of a synced copy.
namespace ayarmodul {

namespace {

class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Fd(const Fd &) = delete;
    Fd &operator=(const Fd &) = delete;
    int get() const { return fd_; }
    void reset(int fd)
    {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = fd;
    }
    // Closes now and tells whether the close went well: some file systems
    // report a failed write only here.
    bool close()
    {
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }

private:
    int fd_;
};

int openFile(const QByteArray &path, int flags, mode_t mode = 0)
{
    int fd;
    do {
        fd = ::open(path.constData(), flags | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

bool writeAll(int fd, QByteArrayView data, off_t offset)
{
    qsizetype done = 0;
    while (done < data.size()) {
        const ssize_t n =
            ::pwrite(fd, data.data() + done, std::size_t(data.size() - done), offset + done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

// The file a save replaces: through a symbolic link to what it points at, so
// the link stays a link.
QString saveTarget(const QString &path)
{
    const QFileInfo info(path);
    if (!info.isSymLink())
        return path;
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? info.symLinkTarget() : canonical;
}

// Writing in place keeps owner, group, mode and hard links, but is not one
// step: room for the new length is reserved first, so a full disk fails
// before a byte of the old content is touched.
bool writeInPlace(const QByteArray &target, QByteArrayView data)
{
    Fd fd(openFile(target, O_WRONLY));
    struct stat st {};
    if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    if (data.size() > st.st_size) {
        const int r = ::posix_fallocate(fd.get(), 0, off_t(data.size()));
        if (r != 0 && r != EOPNOTSUPP && r != EINVAL) {
            [[maybe_unused]] const int ignored = ::ftruncate(fd.get(), st.st_size);
            return false;
        }
    }
    return writeAll(fd.get(), data, 0) && ::ftruncate(fd.get(), off_t(data.size())) == 0 &&
           ::fsync(fd.get()) == 0 && fd.close();
}

} // namespace

namespace platform {

LockTry tryLockFolder(const QString &folder, qintptr &handle)
{
    // A folder this user may not read is one no lock can be had on: the
    // store goes on as it would without one.
    const int fd = openFile(QFile::encodeName(folder), O_RDONLY | O_DIRECTORY);
    if (fd < 0)
        return LockTry::NoLock;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        handle = fd;
        return LockTry::Taken;
    }
    if (errno != EWOULDBLOCK) {
        ::close(fd);
        return LockTry::NoLock;
    }
    handle = fd;
    return LockTry::Busy;
}

bool waitLockFolder(qintptr handle, int ms)
{
    const int fd = int(handle);
    // flock has no time-out: short steps, so a holder that never lets go
    // fails the store instead of freezing the program.
    const timespec step{0, 10 * 1000 * 1000};
    for (int waited = 0; waited < ms; waited += 10) {
        ::nanosleep(&step, nullptr);
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            return true;
    }
    ::close(fd);
    return false;
}

void unlockFolder(qintptr handle)
{
    ::close(int(handle));
}

FileRead readFile(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    // stat first, so a FIFO or a device is never opened at all; then once more
    // on the open descriptor, in case the path changed in between.
    struct stat st {};
    if (::stat(name.constData(), &st) != 0)
        return {errno == ENOENT || errno == ENOTDIR ? FileState::Missing : FileState::Unreadable,
                {}};
    if (S_ISDIR(st.st_mode))
        return {FileState::Directory, {}};
    if (!S_ISREG(st.st_mode))
        return {FileState::NotRegular, {}};

    Fd fd(openFile(name, O_RDONLY));
    if (fd.get() < 0)
        return {errno == ENOENT ? FileState::Missing : FileState::Unreadable, {}};
    if (::fstat(fd.get(), &st) != 0)
        return {FileState::Unreadable, {}};
    if (!S_ISREG(st.st_mode))
        return {FileState::NotRegular, {}};

    FileRead r{FileState::Ok, {}};
    r.data.resize(qsizetype(std::min<qint64>(st.st_size, kMaxSettingsBytes)));
    qsizetype got = 0;
    for (;;) {
        if (got == r.data.size()) {
            if (got >= kMaxSettingsBytes) {
                char probe;
                if (::read(fd.get(), &probe, 1) == 1)
                    r.state = FileState::TooLarge;
                break;
            }
            // The file grew since fstat: read on, up to the bound.
            r.data.resize(std::min<qsizetype>(got + 4096, kMaxSettingsBytes));
        }
        const ssize_t n = ::read(fd.get(), r.data.data() + got, std::size_t(r.data.size() - got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return {FileState::Unreadable, {}};
        if (n == 0)
            break;
        got += n;
    }
    r.data.truncate(got);
    return r;
}

} // namespace platform

// A rename replaces the file in one step: a reader sees the old or the new
// content, never a mix, and a crash leaves one of the two. A hard link to the
// old file keeps the old content under its other name: the settings file is
// one name in one folder, and the one-step replacement matters more.
bool replaceSettingsFile(const QString &path, QByteArrayView data)
{
    const QByteArray target = QFile::encodeName(saveTarget(path));
    struct stat old {};
    const bool exists = ::stat(target.constData(), &old) == 0;
    platform::saveStep("stat");
    if (exists && !S_ISREG(old.st_mode))
        return false;
    if (!exists && errno != ENOENT)
        return false;

    const qsizetype slash = target.lastIndexOf('/');
    const QByteArray folder = slash > 0 ? target.left(slash) : slash == 0 ? "/" : ".";
    QByteArray temp;
    Fd fd;
    for (int attempt = 0; attempt < 16 && fd.get() < 0; ++attempt) {
        temp = folder + "/.noxilvar." +
               QByteArray::number(QRandomGenerator::system()->generate(), 36) + ".tmp";
        // 0666 and the umask: the mode a new file would get.
        fd.reset(openFile(temp, O_WRONLY | O_CREAT | O_EXCL, 0666));
        platform::saveStep("open");
        if (fd.get() < 0 && errno != EEXIST)
            break;
    }
    if (fd.get() < 0) {
        // No room for a second file beside it (a folder only the owner may
        // write, a file opened up for users): the file itself may still be written.
        return exists && writeInPlace(target, data);
    }

    auto discard = [&] {
        ::unlink(temp.constData());
        return false;
    };
    if (exists) {
        // chown before chmod: a change of owner clears the set-id bits.
        if (::fchown(fd.get(), old.st_uid, old.st_gid) != 0) {
            // Only root may give a file away: a member of the file's group who
            // saves it writes in place, so the owner stays.
            discard();
            return writeInPlace(target, data);
        }
        platform::saveStep("fchown");
        if (::fchmod(fd.get(), old.st_mode & 07777) != 0)
            return discard();
        platform::saveStep("fchmod");
    }
    if (!writeAll(fd.get(), data, 0))
        return discard();
    platform::saveStep("write");
    if (::fsync(fd.get()) != 0)
        return discard();
    platform::saveStep("fsync");
    if (!fd.close())
        return discard();
    platform::saveStep("close");
    if (::rename(temp.constData(), target.constData()) != 0)
        return discard();
    platform::saveStep("rename");
    // Make the rename itself durable; a failure here leaves a file that is
    // whole either way.
    if (Fd dir(openFile(folder, O_RDONLY | O_DIRECTORY)); dir.get() >= 0) {
        platform::saveStep("open folder");
        ::fsync(dir.get());
        platform::saveStep("fsync folder");
    }
    return true;
}

QString executableFolder()
{
    // Once: the folder's descriptor, when one is needed, stays open for good.
    static const QString folder = [] {
        char buf[PATH_MAX];
        const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf);
        if (n <= 0 || n >= PATH_MAX || buf[0] != '/')
            return QString();
        QByteArray path(buf, n);
        path.truncate(std::max<qsizetype>(path.lastIndexOf('/'), 1));
        const QString name = QFile::decodeName(path);
        if (QFile::encodeName(name) == path)
            return name;
        // Bytes that are no UTF-8 (a Windows-1254 name from a zip) do not
        // survive the trip into text: the folder is reached through its
        // descriptor instead, a path of plain ASCII.
        const int fd = ::open(path.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        return fd < 0 ? QString() : QStringLiteral("/proc/self/fd/%1").arg(fd);
    }();
    return folder;
}

} // namespace ayarmodul
