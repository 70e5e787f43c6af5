/*
 * Measures and draws captions with one line layout, so that the room captionExtent reports matches
 * what drawCaption paints. Both take the spacing from captionSpacing, which looks at the ink of
 * the whole text, and give it to layOut, which places the lines by their baselines.
 */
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
    // Ink above the baseline has a negative top. With an ascent of 12 and ink up to -13.2, above
    // becomes 14 + 1 = 15; ink within the ascent leaves it at 12.
    const qreal above = std::max(metrics.ascent(), std::ceil(-ink.top()) + 1);
    const qreal below = std::max(metrics.descent(), std::ceil(ink.bottom()) + 1);
    return {above, std::max(metrics.lineSpacing(), above + below)};
}

namespace {

// Lays the caption out in lines of the given width; returns the number of
// lines.
int layOut(QTextLayout &layout, const CaptionSpacing &spacing, Qt::Alignment align, int width)
{
    QTextOption option(align & Qt::AlignHorizontal_Mask);
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    int count = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        // A line is positioned by its top, so its own ascent is taken off to put the baseline
        // spacing.above below the row's start.
        line.setPosition(QPointF(0, count * spacing.pitch + spacing.above - line.ascent()));
        ++count;
    }
    layout.endLayout();
    return count;
}

// A text layout takes a newline for a blank: two sentences on lines of their
// own would run together.
QString withLineBreaks(QString text)
{
    return text.replace(u'\n', QChar::LineSeparator);
}

} // namespace

QSizeF captionExtent(const QFont &font, int width, const QString &text)
{
    const CaptionSpacing spacing = captionSpacing(font, text);
    QTextLayout layout(withLineBreaks(text), font);
    const int count = layOut(layout, spacing, Qt::AlignLeft, width);
    qreal widest = 0;
    for (int i = 0; i < count; ++i)
        widest = std::max(widest, layout.lineAt(i).naturalTextWidth());
    return {widest, count * spacing.pitch};
}

void drawCaption(QPainter &painter, const QRect &area, Qt::Alignment align, const QString &text)
{
    const CaptionSpacing spacing = captionSpacing(painter.font(), text);
    QTextLayout layout(withLineBreaks(text), painter.font(), painter.device());
    const int count = layOut(layout, spacing, align, area.width());

    qreal top = area.top();
    // A caption taller than its area starts above it: two lines of pitch 15 in a height of 20 give
    // -5.
    if (align & Qt::AlignVCenter)
        top += std::floor((area.height() - count * spacing.pitch) / 2);
    else if (align & Qt::AlignBottom)
        top += area.height() - count * spacing.pitch;
    layout.draw(&painter, QPointF(area.left(), top));
}

} // namespace screens
