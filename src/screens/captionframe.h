#pragma once

#include <QGroupBox>

namespace screens {

// A frame drawn as the original one is: the caption sits on the top border
// line, which runs through the middle of the caption's height, and the fill
// covers the whole frame. Its children keep their places measured from the
// outer top-left corner.
class CaptionFrame : public QGroupBox {
    Q_OBJECT
public:
    explicit CaptionFrame(const QString &title, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace screens
