#pragma once

#include <QString>

class QFont;
class QPainter;
class QRect;
class QSizeF;

namespace screens {

// How a caption's lines are spaced, in pixels.
struct CaptionSpacing {
    qreal above; // from a line's top to its baseline
    qreal pitch; // from one line's top to the next
};

// Some faces draw accented capitals beyond the ascent and descent they
// declare; the caption's own ink decides then, with a clear row either side.
CaptionSpacing captionSpacing(const QFont &font, const QString &text);

// The room a caption takes when drawn into an area this wide: its widest line
// (wider than the area when a word does not fit) and the height of all lines.
QSizeF captionExtent(const QFont &font, int width, const QString &text);

// Draws a caption wrapped at word boundaries into the area, with the
// painter's font and pen. Lines are spaced so that accents above the font's
// ascent (the dot of İ in some faces) and below its descent (the cedilla of Ç)
// stay whole and apart from the next line; the first line's accents start at
// the area's top.
void drawCaption(QPainter &painter, const QRect &area, Qt::Alignment align, const QString &text);

} // namespace screens
