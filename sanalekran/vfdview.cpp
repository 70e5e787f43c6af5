/*
 * Paints the model's text as a grid of cells scaled to the widget, with the cursor bar on top. The
 * view keeps only a reference, so the model must outlive it, and each paint reads the text,
 * brightness and cursor afresh.
 */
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
    // The margin is a qreal, so cells may have fractional widths: 440 pixels less 20, over 20
    // columns, gives 21.
    const qreal cellWidth = (width() - 2 * margin) / Vfd2x20Model::kColumns;
    const qreal cellHeight = (height() - 2 * margin) / Vfd2x20Model::kLines;
    QFont f(QStringLiteral("DejaVu Sans Mono"));
    f.setStyleHint(QFont::Monospace);
    f.setPixelSize(int(cellHeight * 0.62));
    p.setFont(f);
    // A dimmed display glows less; at the lowest step it is still readable.
    const qreal level = 0.25 + 0.75 * model_.brightness() / 100.0;
    // Brightness 60 gives level 0.7 and the colour 44, 156, 145.
    const QColor glow(int(64 * level), int(224 * level), int(208 * level));
    for (int row = 0; row < Vfd2x20Model::kLines; ++row) {
        const QString text = model_.line(row);
        for (int col = 0; col < Vfd2x20Model::kColumns; ++col) {
            const QRectF cell(margin + col * cellWidth, margin + row * cellHeight, cellWidth,
                              cellHeight);
            // The inset leaves dark gaps of 3 pixels between columns and 6 between rows.
            p.fillRect(cell.adjusted(1.5, 3, -1.5, -3), QColor(8, 28, 26));
            p.setPen(glow);
            // Past the end of a short line mid() returns an empty text, and the cell stays blank.
            p.drawText(cell, Qt::AlignCenter, text.mid(col, 1));
            // The cursor: a bar under the cell where the next character goes.
            if (model_.cursorShown() && row == model_.cursorLine() && col == model_.cursorColumn())
                p.fillRect(QRectF(cell.left() + 2, cell.bottom() - 5, cell.width() - 4, 2), glow);
        }
    }
}
