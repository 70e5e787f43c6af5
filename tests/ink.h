#pragma once

// Reads the ink of a caption: dark pixels on a light control, counted as
// separate marks (a letter, the dot of an İ, a detached cedilla).

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QWidget>

#include <vector>

// Text is drawn in black; borders, fills and etched lines are all lighter.
inline bool isInk(QRgb c)
{
    return qGray(c) < 96;
}

// The control as it paints itself, without its children.
inline QImage paintedAlone(QWidget *w)
{
    QImage image(w->size(), QImage::Format_ARGB32);
    image.fill(Qt::white);
    w->render(&image, QPoint(), QRegion(), QWidget::DrawWindowBackground);
    return image;
}

// Marks made of ink pixels touching each other, corners included.
inline int inkMarks(const QImage &image)
{
    const int w = image.width();
    const int h = image.height();
    std::vector<bool> seen(std::size_t(w) * h, false);
    int marks = 0;
    for (int y0 = 0; y0 < h; ++y0) {
        for (int x0 = 0; x0 < w; ++x0) {
            if (seen[std::size_t(y0) * w + x0] || !isInk(image.pixel(x0, y0)))
                continue;
            ++marks;
            std::vector<QPoint> stack{QPoint(x0, y0)};
            seen[std::size_t(y0) * w + x0] = true;
            while (!stack.empty()) {
                const QPoint p = stack.back();
                stack.pop_back();
                for (int dy = -1; dy <= 1; ++dy) {
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int x = p.x() + dx;
                        const int y = p.y() + dy;
                        if (x < 0 || y < 0 || x >= w || y >= h)
                            continue;
                        const std::size_t i = std::size_t(y) * w + x;
                        if (!seen[i] && isInk(image.pixel(x, y))) {
                            seen[i] = true;
                            stack.emplace_back(x, y);
                        }
                    }
                }
            }
        }
    }
    return marks;
}

// One word drawn black on white with room on every side: `room` line heights
// above and below its baseline, two to its left and right.
inline QImage wordAlone(const QString &word, const QFont &font, int room)
{
    const QFontMetrics metrics(font);
    QImage canvas(metrics.horizontalAdvance(word) + 4 * metrics.height(),
                  2 * room * metrics.height(), QImage::Format_ARGB32);
    canvas.fill(Qt::white);
    QPainter painter(&canvas);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(QPoint(2 * metrics.height(), room * metrics.height()), word);
    painter.end();
    return canvas;
}

// The marks of each word drawn alone on a canvas with room all round: what
// the caption shows when nothing of it is cut or run together.
inline int inkMarksUncut(const QString &caption, const QFont &font)
{
    int marks = 0;
    for (const QString &word : caption.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        marks += inkMarks(wordAlone(word, font, 3));
    }
    return marks;
}

// Whether any ink lies on the image's outermost rows (and columns, if asked).
inline bool inkOnEdge(const QImage &image, bool sidesToo)
{
    for (int x = 0; x < image.width(); ++x)
        if (isInk(image.pixel(x, 0)) || isInk(image.pixel(x, image.height() - 1)))
            return true;
    if (sidesToo)
        for (int y = 0; y < image.height(); ++y)
            if (isInk(image.pixel(0, y)) || isInk(image.pixel(image.width() - 1, y)))
                return true;
    return false;
}

// The width of the ink in an image, from its first inked column to its last.
inline int inkWidth(const QImage &image)
{
    int first = -1;
    int last = -1;
    for (int x = 0; x < image.width(); ++x) {
        for (int y = 0; y < image.height(); ++y) {
            if (isInk(image.pixel(x, y))) {
                if (first < 0)
                    first = x;
                last = x;
                break;
            }
        }
    }
    return first < 0 ? 0 : last - first + 1;
}

// The widest run of blank columns between a word's first ink and its last:
// the gap a misplaced letter leaves.
inline int widestGap(const QString &word, const QFont &font)
{
    const QImage canvas = wordAlone(word, font, 2);
    int widest = 0;
    int run = -1; // no ink seen yet
    for (int x = 0; x < canvas.width(); ++x) {
        bool ink = false;
        for (int y = 0; y < canvas.height() && !ink; ++y)
            ink = isInk(canvas.pixel(x, y));
        if (ink) {
            widest = std::max(widest, run);
            run = 0;
        } else if (run >= 0) {
            ++run;
        }
    }
    return widest;
}
