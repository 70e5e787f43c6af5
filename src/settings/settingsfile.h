#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <functional>

// The bytes of the settings file. The file is the tool's only memory: it is
// read only when it is a regular file, never in a way that can block or grow
// without bound, and replaced only by content that reached the disk whole.
namespace ayarmodul {

// A real settings file is under 1 KiB; anything past this is not read.
inline constexpr qint64 kMaxSettingsBytes = 1024 * 1024;

enum class FileState {
    Ok,
    Missing,
    Directory,
    NotRegular, // a FIFO, a device, a socket
    Unreadable,
    TooLarge, // longer than kMaxSettingsBytes; the first part was read
};

struct FileRead {
    FileState state = FileState::Missing;
    QByteArray data; // empty unless Ok or TooLarge
};

FileRead readSettingsFile(const QString &path);

// Replaces the file's content with data, or creates the file. Returns true
// only when every byte reached the disk; otherwise the old file stays as it
// was. Owner, group and mode of an existing file are kept.
bool replaceSettingsFile(const QString &path, QByteArrayView data);

// The folder of the running executable, whatever bytes its name holds, or
// the empty text when it cannot be told. A name the program cannot carry as
// text is reached through a descriptor of the folder kept open.
QString executableFolder();

// Every writer of this tool holds the lock of the settings file's folder
// while it reads, changes and replaces the file, so that no store overwrites
// a change made since its read. A thread that holds it takes it again at no
// cost. Not held when another program keeps it for kLockWaitMs; held without
// a lock where the folder can have none.
inline constexpr int kLockWaitMs = 5000;

class SettingsLock {
public:
    explicit SettingsLock(const QString &file);
    ~SettingsLock();
    SettingsLock(const SettingsLock &) = delete;
    SettingsLock &operator=(const SettingsLock &) = delete;
    bool held() const { return held_; }

private:
    QString folder_;
    qintptr handle_ = -1;
    bool held_ = false;
};

// Tests reach moments inside a store: `wait` runs when a lock is found held
// by another and the store waits for it; `read` after every read of a
// settings file. Empty functions take them away.
void injectLockWait(std::function<void()> wait);
void injectAfterRead(std::function<void()> read);
// `step` runs after each system call of a replacement, with its name, so a
// test can end the program at any point of a save.
void injectSaveStep(std::function<void(const char *step)> step);

// A short cause for a state other than Ok, for the command-line programs.
QString describe(FileState state);

} // namespace ayarmodul
