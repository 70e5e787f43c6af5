#pragma once

#include <QWidget>

class Led8Model;

// Eight red seven-segment digits on black, with their points, and the four
// lamps below them.
class LedView : public QWidget {
    Q_OBJECT
public:
    explicit LedView(const Led8Model &model, QWidget *parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // The lamps' captions' font at the view's present width.
    QFont captionFont() const;
    // Smaller captions allowed, for a window on a screen too small for both.
    void setNarrow();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QFont captionFont(qreal lampWidth) const;

    const Led8Model &model_;
    int minCaptionPixels_;
};
