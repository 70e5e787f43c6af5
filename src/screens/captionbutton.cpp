#include "captionbutton.h"

#include "captiontext.h"

#include <QKeyEvent>
#include <QStyleOptionButton>
#include <QStylePainter>

namespace screens {

CaptionButton::CaptionButton(const QString &text, QWidget *parent) : QPushButton(text, parent) {}

// Enter presses the button at once, as on Windows: nothing waits for the
// key's release or for a timer, so a press of any length is one click, and
// a held key's repeats are not more clicks.
void CaptionButton::keyPressEvent(QKeyEvent *event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        if (!event->isAutoRepeat())
            click();
        return;
    }
    QPushButton::keyPressEvent(event);
}

void CaptionButton::paintEvent(QPaintEvent *)
{
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    option.text.clear();
    painter.drawControl(QStyle::CE_PushButton, option);

    painter.setFont(font());
    painter.setPen(palette().color(QPalette::ButtonText));
    drawCaption(painter, captionArea(), Qt::AlignCenter, text());
}

QRect CaptionButton::captionArea() const
{
    QStyleOptionButton option;
    initStyleOption(&option);
    return style()
        ->subElementRect(QStyle::SE_PushButtonContents, &option, this)
        .adjusted(1, 0, -1, 0);
}

} // namespace screens
