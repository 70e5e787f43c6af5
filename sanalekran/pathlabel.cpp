/*
 * Shows a path cut in its middle to fit the label's width, while keeping the whole text.
 */
#include "pathlabel.h"

PathLabel::PathLabel(const QString &text, QWidget *parent) : QLabel(text, parent), full_(text)
{
    setToolTip(text);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

QSize PathLabel::minimumSizeHint() const
{
    return {fontMetrics().horizontalAdvance(QStringLiteral("/dev/pts/0…")),
            QLabel::minimumSizeHint().height()};
}

QSize PathLabel::sizeHint() const
{
    return {fontMetrics().horizontalAdvance(full_), QLabel::sizeHint().height()};
}

void PathLabel::resizeEvent(QResizeEvent *event)
{
    // Cut from the whole path each time, so a wider label shows more of it again.
    setText(fontMetrics().elidedText(full_, Qt::ElideMiddle, contentsRect().width()));
    QLabel::resizeEvent(event);
}
