#pragma once

#include <QString>

class QListWidget;
class QWidget;

// The settings module's operations on the screens' list boxes and windows.
namespace ayarmodul {

// Writes the list's items to the file, one a line. An empty list leaves the
// file alone. A failure shows the "Error In WriteList" box; the caller learns
// nothing.
void listekaydet(QListWidget *liste, const QString &dosya);

// Appends the file's fields behind the list's items. A missing or unreadable
// file, or a failure while reading, ends the load silently.
void listeyukle(QListWidget *liste, const QString &dosya);

// Puts the window into the topmost band, and back among the ordinary
// windows; neither moves, resizes or hides it.
void formustte(QWidget *form);
void formustteiptal(QWidget *form);

} // namespace ayarmodul
