#include "yazitipleri.h"

namespace screens {

// Windows draws "MS Sans Serif" with the outline Microsoft Sans Serif (its
// FontSubstitutes entry). Taken by name, the bitmap face itself would be
// drawn: it lacks I, İ and ı in some builds and the 24-point size.
QStringList defaultFaces()
{
    return {QStringLiteral("Microsoft Sans Serif"), QStringLiteral("MS Sans Serif")};
}

} // namespace screens
