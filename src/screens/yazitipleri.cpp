#include "yazitipleri.h"

#include <QApplication>
#include <QFont>

namespace screens {

void loadFonts()
{
    // The windows' default font, "MS Sans Serif", drawn with the face the
    // system itself draws it with.
    QFont font;
    font.setFamilies(defaultFaces());
    font.setPointSizeF(8.25);
    QApplication::setFont(font);
}

} // namespace screens
