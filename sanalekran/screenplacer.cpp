#include "screenplacer.h"

#include <QEvent>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cmath>

namespace {

// The main window's client area (7620 by 6015 twips) that the virtual display
// leaves free beside it.
constexpr int kMainWindowWidth = 508;
constexpr int kMainWindowHeight = 401;
// The main window's top left without a button: its sample texts, left of
// "ÇİFT SATIR MÜŞTERİ EKRANI" (4800 twips) and above "KOMUT SETLERİ" (4080).
constexpr int kSampleAreaWidth = 320;
constexpr int kSampleAreaHeight = 272;

// The main window on a screen too small for it is shrunk, all its parts by
// one factor, to as many whole units high as the screen less its frame
// allows (screens::fitFactor); its parts' sizes here shrink with it.
qreal mainWindowFactor(QSize room)
{
    if (kMainWindowWidth <= room.width() && kMainWindowHeight <= room.height())
        return 1;
    const int high = std::min(room.height(), room.width() * kMainWindowHeight / kMainWindowWidth);
    return qreal(std::max(1, high)) / kMainWindowHeight;
}

int shrunk(int units, qreal factor)
{
    return factor < 1 ? qRound(units * factor) : units;
}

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
    const QRect outer = window_->frameGeometry();
    const QRect inner = window_->geometry();
    const QMargins frame(inner.left() - outer.left(), inner.top() - outer.top(),
                         outer.right() - inner.right(), outer.bottom() - inner.bottom());
    // At a fractional scale Qt rounds the screen's width up (1366 pixels at
    // 1.5 are 911 units) and frames to whole units: one unit kept free keeps
    // the window on the screen and off the main window.
    const qreal scale = window_->devicePixelRatioF();
    const int rounding = scale == std::floor(scale) ? 0 : 1;
    // The main window gets a frame like this one's.
    const int sides = frame.left() + frame.right();
    const qreal mainFactor =
        mainWindowFactor(screen.size() - QSize(sides, frame.top() + frame.bottom()));
    const int mainWidth = shrunk(kMainWindowWidth, mainFactor);
    const int sampleWidth = shrunk(kSampleAreaWidth, mainFactor);
    const int sampleHeight = shrunk(kSampleAreaHeight, mainFactor);
    const int room = screen.width() - (mainWidth + sides) - sides - rounding;
    if (room < window_->minimumSizeHint().width() && narrow_)
        narrow_();
    const QSize least = window_->minimumSizeHint();
    if (room >= least.width()) {
        window_->resize(std::max(least.width(), std::min(window_->width(), room)),
                        window_->height());
        window_->move(screen.right() + 1 - rounding - (window_->width() + sides), screen.top());
        emit placed(true);
        return;
    }
    // No room beside: over the main window's sample texts, below its title
    // bar, where it covers none of its buttons; over the title bar's left
    // part only when the window cannot be made low enough to fit below it.
    const int mainLeft = screen.left() + frame.left();
    const int mainTop = screen.top() + frame.top();
    const int width = mainLeft + sampleWidth - rounding - screen.left() - sides;
    int top = mainTop;
    if (sampleHeight - rounding - frame.top() - frame.bottom() < least.height())
        top = screen.top();
    const int height = mainTop + sampleHeight - rounding - top - frame.top() - frame.bottom();
    window_->resize(std::max(least.width(), width), std::max(least.height(), height));
    window_->move(screen.left(), top);
    emit placed(false);
}
