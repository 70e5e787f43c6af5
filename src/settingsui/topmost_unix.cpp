#include "topmost.h"

#include <QWidget>

namespace ayarmodul {

void setTopmost(QWidget *form, bool on)
{
    // Changing a window flag re-creates the native window and hides it.
    const QRect geometry = form->geometry();
    const bool visible = form->isVisible();
    form->setWindowFlag(Qt::WindowStaysOnTopHint, on);
    form->setGeometry(geometry);
    if (visible)
        form->show();
}

} // namespace ayarmodul
