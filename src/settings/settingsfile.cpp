#include "settingsfile.h"

namespace ayarmodul {

QString describe(FileState state)
{
    switch (state) {
    case FileState::Ok: return {};
    case FileState::Missing: return QStringLiteral("the settings file does not exist");
    case FileState::Directory: return QStringLiteral("the settings file is a folder");
    case FileState::NotRegular: return QStringLiteral("the settings file is not a regular file");
    case FileState::Unreadable: return QStringLiteral("the settings file cannot be read");
    case FileState::TooLarge: return QStringLiteral("the settings file is too large");
    }
    return {};
}

} // namespace ayarmodul
