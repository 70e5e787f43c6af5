#include "captionframe.h"

#include "captiontext.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace screens {
namespace {

constexpr int kCaptionLeft = 8; // where the caption starts, in pixels
constexpr int kCaptionGap = 2;  // fill between the line and the caption

} // namespace

CaptionFrame::CaptionFrame(const QString &title, QWidget *parent) : QGroupBox(title, parent) {}

void CaptionFrame::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setFont(font());
    const int height = int(captionSpacing(font(), title()).pitch);
    const QRect box = rect().adjusted(0, height / 2, -1, -1);

    // An etched line: shadow, then light one pixel in and down.
    painter.setPen(palette().color(QPalette::Dark));
    painter.drawRect(box.adjusted(0, 0, -1, -1));
    painter.setPen(palette().color(QPalette::Light));
    painter.drawRect(box.adjusted(1, 1, 0, 0));

    if (title().isEmpty())
        return;
    const int width = int(std::ceil(QFontMetricsF(font()).horizontalAdvance(title()))) + 1;
    const QRect caption(kCaptionLeft, 0, width + 2 * kCaptionGap, height);
    painter.fillRect(caption, palette().color(backgroundRole()));
    painter.setPen(palette().color(foregroundRole()));
    drawCaption(painter, caption.adjusted(kCaptionGap, 0, -kCaptionGap, 0), Qt::AlignLeft, title());
}

} // namespace screens
