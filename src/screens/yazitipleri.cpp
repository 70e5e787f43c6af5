#include "yazitipleri.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>

namespace screens {

void yaziTipleriniYukle()
{
#ifndef Q_OS_WIN
    // Windows' faces by the free faces closest to them in width whose
    // Turkish capitals are drawn right. Wine's Tahoma clone has Tahoma's
    // metrics but places İ with a gap after it ("Çİ FT"), so it is not used.
    QFont::insertSubstitution(QStringLiteral("Tahoma"), QStringLiteral("Liberation Sans Narrow"));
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
