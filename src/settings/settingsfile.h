#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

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

// A short cause for a state other than Ok, for the command-line programs.
QString describe(FileState state);

} // namespace ayarmodul
