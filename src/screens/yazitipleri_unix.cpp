#include "yazitipleri.h"

#include <QFont>

namespace screens {

Face faceFor(const QString &named)
{
    // Windows' faces by the free faces closest to them in width whose
    // Turkish capitals are drawn right. Wine's Tahoma clone has Tahoma's
    // metrics but places İ with a gap after it ("Çİ FT"), so it is not used.
    QFont::insertSubstitution(QStringLiteral("Tahoma"), QStringLiteral("Liberation Sans Narrow"));
    // "MS Sans Serif" is a bitmap face without the 24-point size the buttons
    // need; Windows draws it with Microsoft Sans Serif, whose metrics Liberation
    // Sans (Arial's) comes closest to.
    QFont::insertSubstitution(QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans"));
    return {{named}};
}

} // namespace screens
