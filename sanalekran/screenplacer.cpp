#include "screenplacer.h"

#include <QEvent>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cmath>

namespace {

// The main window's client area (7620 twips) that the virtual display leaves
// free beside it.
constexpr int kMainWindowWidth = 508;

} // namespace

ScreenPlacer::ScreenPlacer(QWidget *window) : QObject(window), window_(window)
{
    window->installEventFilter(this);
}

bool ScreenPlacer::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == window_ && event->type() == QEvent::Show) {
        fitScreen();
        if (window_->windowHandle() != nullptr)
            window_->windowHandle()->installEventFilter(this);
    }
    // The first exposure comes after the window manager has framed the
    // window: now its frame's size is known. It moves after the exposure.
    QWindow *handle = window_->windowHandle();
    if (handle != nullptr && watched == handle && event->type() == QEvent::Expose && !placed_ &&
        handle->isExposed()) {
        placed_ = true;
        fitScreen();
        if (beside_)
            QTimer::singleShot(0, this, &ScreenPlacer::moveBeside);
    }
    return QObject::eventFilter(watched, event);
}

// Never wider or taller than the screen, whatever its contents ask for: a
// large scale shrinks the window rather than push its foot off the screen.
void ScreenPlacer::fitScreen()
{
    const QRect screen = window_->screen()->availableGeometry();
    const QSize frame = window_->frameGeometry().size() - window_->size();
    window_->setMaximumSize(screen.size() - frame);
    window_->resize(window_->size().boundedTo(window_->maximumSize()));
}

void ScreenPlacer::moveBeside()
{
    const QRect screen = window_->screen()->availableGeometry();
    const int frame = window_->frameGeometry().width() - window_->width();
    // At a fractional scale Qt rounds the screen's width up (1366 pixels at
    // 1.5 are 911 units): one unit kept free keeps the window on the screen.
    const qreal scale = window_->devicePixelRatioF();
    const int rounding = scale == std::floor(scale) ? 0 : 1;
    // The main window gets a frame like this one's.
    const int room = screen.width() - (kMainWindowWidth + frame) - frame - rounding;
    window_->resize(std::max(window_->minimumSizeHint().width(), std::min(window_->width(), room)),
                    window_->height());
    window_->move(screen.right() + 1 - rounding - (window_->width() + frame), screen.top());
    emit placed();
}
