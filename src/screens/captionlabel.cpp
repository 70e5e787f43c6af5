/*
 * Paints a label's text through the shared caption drawing, so its lines are wrapped and spaced as
 * on the program's other captions.
 */
#include "captionlabel.h"

#include "captiontext.h"

#include <QPainter>

namespace screens {

CaptionLabel::CaptionLabel(const QString &text, QWidget *parent) : QLabel(text, parent) {}

void CaptionLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(palette().color(foregroundRole()));
    drawCaption(painter, contentsRect(), alignment(), text());
}

} // namespace screens
