#pragma once

#include <QLabel>

namespace screens {

// A label whose caption wraps from its top and keeps accented capitals whole.
class CaptionLabel : public QLabel {
    Q_OBJECT
public:
    explicit CaptionLabel(const QString &text, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace screens
