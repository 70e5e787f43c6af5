#include "topmost.h"

#include <QWidget>

#include <windows.h>

namespace ayarmodul {

// The window's own handle into the topmost band or out of it, as the system
// does it: no move, no resize, no re-created window.
void setTopmost(QWidget *form, bool on)
{
    SetWindowPos(reinterpret_cast<HWND>(form->winId()), on ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0,
                 0, SWP_NOMOVE | SWP_NOSIZE);
}

} // namespace ayarmodul
