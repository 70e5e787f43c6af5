#pragma once

#include <QString>

class QWidget;

namespace screens {

inline const QString kProgramBasligi = QStringLiteral("TEST PROGRAMI");

// A message box modal for the whole program: no icon, OK alone, the
// program's title. Returns when the operator has pressed OK.
void mesajGoster(QWidget *parent, const QString &text);

// Registers metric-compatible stand-ins for the named fonts the system may
// lack ("Tahoma", "MS Sans Serif"), and sets the windows' default font.
void yaziTipleriniYukle();

} // namespace screens
