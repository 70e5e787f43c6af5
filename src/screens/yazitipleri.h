#pragma once

#include <QStringList>

namespace screens {

// Registers metric-compatible stand-ins for the named fonts the system may
// lack ("Tahoma", "MS Sans Serif"), and sets the windows' default font.
void loadFonts();

// The faces the windows' default font ("MS Sans Serif") is drawn with, first
// choice first, with this system's stand-ins registered.
QStringList defaultFaces();

} // namespace screens
