#pragma once

#include <QString>

class QWidget;

namespace screens {

// A message box modal for the whole program: no icon, OK alone, the
// program's title. Returns when the operator has pressed OK.
void showMessage(QWidget *parent, const QString &text);

} // namespace screens
