#include "settingsfile.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

// Windows: Qt's files, replaced through QSaveFile.
namespace ayarmodul {

FileRead readSettingsFile(const QString &path)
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

bool replaceSettingsFile(const QString &path, QByteArrayView data)
{
    const QFileInfo info(path);
    if (info.exists() && !info.isFile())
        return false;
    QSaveFile out(path);
    // A file that may be written in a folder that may not: write it in place.
    out.setDirectWriteFallback(true);
    if (!out.open(QIODevice::WriteOnly))
        return false;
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
