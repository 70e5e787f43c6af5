#pragma once

#include <QPushButton>

namespace screens {

// A push button whose caption wraps onto several centred lines when it does
// not fit on one, as a tall narrow button needs.
class CaptionButton : public QPushButton {
    Q_OBJECT
public:
    explicit CaptionButton(const QString &text, QWidget *parent = nullptr);

    // Where the caption is drawn: inside the frame and the style's margins.
    QRect captionArea() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    // Enter presses a focused button as Space does, as operators from
    // Windows expect.
    void keyPressEvent(QKeyEvent *event) override;
};

} // namespace screens
