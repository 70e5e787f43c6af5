#include "vfdview.h"

#include "displaymodel.h"

#include <QPainter>

VfdView::VfdView(const Vfd2x20Model &model, QWidget *parent) : QWidget(parent), model_(model)
{
    setObjectName(QStringLiteral("vfd2x20"));
}

QSize VfdView::sizeHint() const
{
    return {440, 130};
}

void VfdView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
    const qreal margin = 10;
    const qreal cellWidth = (width() - 2 * margin) / Vfd2x20Model::kColumns;
    const qreal cellHeight = (height() - 2 * margin) / Vfd2x20Model::kLines;
    QFont f(QStringLiteral("DejaVu Sans Mono"));
    f.setStyleHint(QFont::Monospace);
    f.setPixelSize(int(cellHeight * 0.62));
    p.setFont(f);
    const QColor glow(64, 224, 208);
    for (int row = 0; row < Vfd2x20Model::kLines; ++row) {
        const QString text = model_.line(row);
        for (int col = 0; col < Vfd2x20Model::kColumns; ++col) {
            const QRectF cell(margin + col * cellWidth, margin + row * cellHeight, cellWidth,
                              cellHeight);
            p.fillRect(cell.adjusted(1.5, 3, -1.5, -3), QColor(8, 28, 26));
            p.setPen(glow);
            p.drawText(cell, Qt::AlignCenter, text.mid(col, 1));
        }
    }
}
