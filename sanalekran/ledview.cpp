#include "ledview.h"

#include "displaymodel.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>

namespace {

// Segments a to g, clockwise from the top, then the middle one.
quint8 segments(char c)
{
    static const quint8 digits[] = {0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7D, 0x07, 0x7F, 0x6F};
    if (c >= '0' && c <= '9')
        return digits[c - '0'];
    return c == '-' ? 0x40 : 0;
}

const QColor kLit(255, 40, 30);

constexpr qreal kLampLeft = 8;
constexpr qreal kLamp = 12;
constexpr qreal kLampGap = 6;
// The lamp, the gaps around it and a margin before the next lamp.
constexpr int kCaptionInset = 30;
constexpr int kMinCaptionPixels = 9;
// Still read at a glance: a screen that small is a scaled one (at 2, where
// the main window is shrunk, the captions are 12 pixels high).
constexpr int kNarrowCaptionPixels = 6;

int widestCaption(const QFont &font)
{
    const QFontMetrics metrics(font);
    int widest = 0;
    for (int l = Led8Model::Price; l <= Led8Model::Change; ++l)
        widest =
            std::max(widest, metrics.horizontalAdvance(Led8Model::lampName(Led8Model::Lamp(l))));
    return widest;
}
const QColor kDark(40, 6, 4);

void drawDigit(QPainter &p, const QRectF &r, quint8 lit, bool point)
{
    const qreal t = r.width() * 0.16; // segment thickness
    const qreal w = r.width() - 2 * t;
    const qreal h = (r.height() - 3 * t) / 2;
    const qreal x = r.left() + t;
    const qreal y = r.top();
    const QRectF bars[7] = {
        {x, y, w, t},                 // a
        {x + w, y + t, t, h},         // b
        {x + w, y + 2 * t + h, t, h}, // c
        {x, y + 2 * (t + h), w, t},   // d
        {x - t, y + 2 * t + h, t, h}, // e
        {x - t, y + t, t, h},         // f
        {x, y + t + h, w, t},         // g
    };
    for (int s = 0; s < 7; ++s)
        p.fillRect(bars[s].adjusted(1, 1, -1, -1), (lit >> s) & 1 ? kLit : kDark);
    p.setBrush(point ? kLit : kDark);
    p.setPen(Qt::NoPen);
    p.drawEllipse(QRectF(r.right() + t * 0.4, r.bottom() - t, t, t));
}

} // namespace

LedView::LedView(const Led8Model &model, QWidget *parent)
    : QWidget(parent), model_(model), minCaptionPixels_(kMinCaptionPixels)
{
    setObjectName(QStringLiteral("led8"));
}

QSize LedView::sizeHint() const
{
    return {440, 130};
}

void LedView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), Qt::black);
    const qreal cellWidth = width() / qreal(Led8Model::kCells);
    const qreal digitHeight = height() * 0.62;
    for (int i = 0; i < Led8Model::kCells; ++i) {
        const QRectF r(i * cellWidth + cellWidth * 0.18, height() * 0.08, cellWidth * 0.58,
                       digitHeight);
        drawDigit(p, r, segments(model_.cell(i)), model_.point(i));
    }
    const qreal lampWidth = width() / 4.0;
    p.setFont(captionFont());
    for (int l = 0; l < 4; ++l) {
        const bool on = model_.lamp() == l + 1;
        const QRectF lamp(l * lampWidth + kLampLeft, height() * 0.80, kLamp, kLamp);
        p.setBrush(on ? QColor(255, 200, 40) : QColor(50, 40, 10));
        p.setPen(Qt::NoPen);
        p.drawEllipse(lamp);
        p.setPen(on ? QColor(255, 200, 40) : QColor(110, 90, 40));
        // Never clipped: the font is chosen so that the caption fits.
        p.drawText(QRectF(lamp.right() + kLampGap, lamp.top() - 4, lampWidth - kCaptionInset, 20),
                   Qt::AlignLeft | Qt::AlignVCenter | Qt::TextDontClip,
                   Led8Model::lampName(Led8Model::Lamp(l + 1)));
    }
}

QFont LedView::captionFont() const
{
    return captionFont(width() / 4.0);
}

// As tall as the view allows, as narrow as the lamp's quarter needs: a narrow
// window (a scaled screen) gets smaller captions, never cut ones.
QFont LedView::captionFont(qreal lampWidth) const
{
    QFont f = font();
    f.setBold(true);
    int size = std::max(minCaptionPixels_, int(height() * 0.11));
    for (; size > minCaptionPixels_; --size) {
        f.setPixelSize(size);
        if (widestCaption(f) <= lampWidth - kCaptionInset)
            break;
    }
    f.setPixelSize(size);
    return f;
}

QSize LedView::minimumSizeHint() const
{
    QFont f = font();
    f.setBold(true);
    f.setPixelSize(minCaptionPixels_);
    return {4 * (widestCaption(f) + kCaptionInset), 90};
}

void LedView::setNarrow()
{
    minCaptionPixels_ = kNarrowCaptionPixels;
    updateGeometry();
}
