#include "settingsfile.h"

#include "settingsfile_platform.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <windows.h>

#include <algorithm>

// Windows: Qt's files, replaced through QSaveFile; written in place where no
// second file may be made beside it.
namespace ayarmodul {
namespace {

class Handle {
public:
    explicit Handle(HANDLE h) : h_(h) {}
    ~Handle()
    {
        if (h_ != INVALID_HANDLE_VALUE)
            CloseHandle(h_);
    }
    Handle(const Handle &) = delete;
    Handle &operator=(const Handle &) = delete;
    HANDLE get() const { return h_; }
    // Closes now and tells whether the close went well.
    bool close()
    {
        const HANDLE h = h_;
        h_ = INVALID_HANDLE_VALUE;
        return CloseHandle(h) != 0;
    }

private:
    HANDLE h_;
};

bool setLength(HANDLE h, qint64 length)
{
    LARGE_INTEGER at{};
    at.QuadPart = length;
    return SetFilePointerEx(h, at, nullptr, FILE_BEGIN) && SetEndOfFile(h);
}

// As on Linux: writing in place keeps the file's attributes and security,
// but is not one step, so room for the new length is reserved first and a
// full disk fails before a byte of the old content is touched.
bool writeInPlace(const QString &path, QByteArrayView data)
{
    const std::wstring name =
        QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()).toStdWString();
    Handle file(CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    LARGE_INTEGER old{};
    if (file.get() == INVALID_HANDLE_VALUE || GetFileType(file.get()) != FILE_TYPE_DISK ||
        !GetFileSizeEx(file.get(), &old))
        return false;
    if (data.size() > old.QuadPart && !setLength(file.get(), data.size())) {
        setLength(file.get(), old.QuadPart);
        return false;
    }
    LARGE_INTEGER start{};
    if (!SetFilePointerEx(file.get(), start, nullptr, FILE_BEGIN))
        return false;
    for (qsizetype done = 0; done < data.size();) {
        DWORD wrote = 0;
        const DWORD chunk = DWORD(std::min<qsizetype>(data.size() - done, 1 << 20));
        if (!WriteFile(file.get(), data.data() + done, chunk, &wrote, nullptr) || wrote == 0)
            return false;
        done += wrote;
    }
    return setLength(file.get(), data.size()) && FlushFileBuffers(file.get()) && file.close();
}

} // namespace

namespace platform {

// A named mutex per folder: Windows has no lock on a folder that every
// program can take, and a mutex leaves nothing behind on disk.
LockTry tryLockFolder(const QString &folder, qintptr &handle)
{
    const QByteArray digest = QCryptographicHash::hash(QDir::cleanPath(folder).toLower().toUtf8(),
                                                       QCryptographicHash::Sha1)
                                  .toHex();
    const std::wstring name =
        (QStringLiteral("Local\\musteriekrani-ayar-") + QString::fromLatin1(digest)).toStdWString();
    const HANDLE mutex = CreateMutexW(nullptr, FALSE, name.c_str());
    if (mutex == nullptr)
        return LockTry::NoLock;
    handle = reinterpret_cast<qintptr>(mutex);
    const DWORD r = WaitForSingleObject(mutex, 0);
    // An owner that ended without letting go leaves the mutex to the next.
    return r == WAIT_OBJECT_0 || r == WAIT_ABANDONED ? LockTry::Taken : LockTry::Busy;
}

bool waitLockFolder(qintptr handle, int ms)
{
    const HANDLE mutex = reinterpret_cast<HANDLE>(handle);
    const DWORD r = WaitForSingleObject(mutex, DWORD(ms));
    if (r == WAIT_OBJECT_0 || r == WAIT_ABANDONED)
        return true;
    CloseHandle(mutex);
    return false;
}

void unlockFolder(qintptr handle)
{
    const HANDLE mutex = reinterpret_cast<HANDLE>(handle);
    ReleaseMutex(mutex);
    CloseHandle(mutex);
}

FileRead readFile(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return {FileState::Missing, {}};
    if (info.isDir())
        return {FileState::Directory, {}};
    if (!info.isFile())
        return {FileState::NotRegular, {}};
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {FileState::Unreadable, {}};
    FileRead r{FileState::Ok, f.read(kMaxSettingsBytes)};
    if (!f.atEnd())
        r.state = FileState::TooLarge;
    return r;
}

} // namespace platform

bool replaceSettingsFile(const QString &path, QByteArrayView data)
{
    const QFileInfo info(path);
    // Windows' read-only attribute binds administrators too: it is honoured
    // here even where the system would let the write through.
    if (info.exists() && (!info.isFile() || !info.isWritable()))
        return false;
    QSaveFile out(path);
    // Qt writes in place only on Unix: a file that may be written in a folder
    // that may not (a shared folder, a locked-down till) is written here.
    if (!out.open(QIODevice::WriteOnly))
        return info.exists() && writeInPlace(path, data);
    if (out.write(data.data(), data.size()) != data.size()) {
        out.cancelWriting();
        return false;
    }
    return out.commit();
}

QString executableFolder()
{
    return QCoreApplication::applicationDirPath();
}

} // namespace ayarmodul
