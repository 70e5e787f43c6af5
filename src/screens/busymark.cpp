#include "busymark.h"

#include "display/messages.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>

namespace screens {

void BusyMark::begin(QWidget *window, QAbstractButton *pressed)
{
    window_ = window;
    pressed_ = pressed;
    window->setCursor(Qt::BusyCursor);
    if (pressed)
        pressed->setDown(true);
}

void BusyMark::end()
{
    if (window_)
        window_->unsetCursor();
    if (pressed_)
        pressed_->setDown(false);
    window_ = nullptr;
    pressed_ = nullptr;
}

void BusyMark::refuse(QLabel *status)
{
    QApplication::beep();
    status->setText(messages::kIslemSuruyorText);
    // A click on the pressed button itself lets it up on release.
    if (pressed_)
        pressed_->setDown(true);
}

} // namespace screens
