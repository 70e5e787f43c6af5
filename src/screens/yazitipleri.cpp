#include "yazitipleri.h"

#include <QApplication>

namespace screens {

void loadFonts()
{
    // The windows' default font, "MS Sans Serif", drawn with the face the
    // system itself draws it with.
    const Face face = faceFor(QStringLiteral("MS Sans Serif"));
    QFont font;
    font.setFamilies(face.families);
    font.setStretch(face.stretch);
    font.setPointSizeF(8.25);
    QApplication::setFont(font);
}

} // namespace screens
