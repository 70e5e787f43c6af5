#include "yazitipleri.h"

#include <QApplication>
#include <QFileInfo>
#include <QFont>
#include <QFontDatabase>

namespace screens {

void yaziTipleriniYukle()
{
#ifndef Q_OS_WIN
    // Wine's Tahoma carries the Windows name and metrics; fontconfig does not
    // list its folder, so it is registered with the program.
    for (const char *file : {"tahoma.ttf", "tahomabd.ttf"}) {
        const QString path = QStringLiteral("/usr/share/wine/fonts/") + QLatin1StringView(file);
        if (QFileInfo::exists(path))
            QFontDatabase::addApplicationFont(path);
    }
    // "MS Sans Serif" is a bitmap face without the 24-point size the buttons
    // need; Windows draws it with Microsoft Sans Serif, whose metrics Liberation
    // Sans (Arial's) comes closest to.
    QFont::insertSubstitution(QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans"));
#endif
    // The windows' default font, as on the system the screens were drawn for.
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPointSizeF(8.25);
    QApplication::setFont(font);
}

} // namespace screens
