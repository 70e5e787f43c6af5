#pragma once

#include <QFont>
#include <QStringList>

namespace screens {

// A named font as this system draws it: the faces to take, first choice
// first, and how wide in percent of the face's own width. AnyStretch takes the
// face as it is: an explicit 100 would widen a condensed face to normal width.
struct Face {
    QStringList families;
    int stretch = QFont::AnyStretch;
};

// Checks which of the faces the windows name this system has, registers
// stand-ins for the ones it lacks, and sets the windows' default font
// ("MS Sans Serif").
void loadFonts();

// The face a window's font named `named` is drawn with. On Windows: the named
// face when Windows has it, else the first stand-in it has, narrowed where the
// stand-in is wider, so that captions keep the room they were drawn for.
Face faceFor(const QString &named);

} // namespace screens
