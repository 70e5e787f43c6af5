#include "captiontext.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include <cmath>

namespace screens {

CaptionSpacing captionSpacing(const QFont &font, const QString &text)
{
    const QFontMetricsF metrics(font);
    const QRectF ink = metrics.tightBoundingRect(text);
    const qreal above = std::max(metrics.ascent(), std::ceil(-ink.top()) + 1);
    const qreal below = std::max(metrics.descent(), std::ceil(ink.bottom()) + 1);
    return {above, std::max(metrics.lineSpacing(), above + below)};
}

void drawCaption(QPainter &painter, const QRect &area, Qt::Alignment align, const QString &text)
{
    const CaptionSpacing spacing = captionSpacing(painter.font(), text);
    QTextOption option(align & Qt::AlignHorizontal_Mask);
    option.setWrapMode(QTextOption::WordWrap);
    QTextLayout layout(text, painter.font(), painter.device());
    layout.setTextOption(option);

    layout.beginLayout();
    int count = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(area.width());
        line.setPosition(QPointF(0, count * spacing.pitch + spacing.above - line.ascent()));
        ++count;
    }
    layout.endLayout();

    qreal top = area.top();
    if (align & Qt::AlignVCenter)
        top += std::floor((area.height() - count * spacing.pitch) / 2);
    else if (align & Qt::AlignBottom)
        top += area.height() - count * spacing.pitch;
    layout.draw(&painter, QPointF(area.left(), top));
}

} // namespace screens
