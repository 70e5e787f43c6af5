#pragma once

#include <QLabel>

// A path shortened in its middle to the room it gets, the whole path as its
// tool tip: a long link path must not make the window wider than the screen.
class PathLabel : public QLabel {
    Q_OBJECT
public:
    explicit PathLabel(const QString &text, QWidget *parent = nullptr);

    QString fullText() const { return full_; }
    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QString full_;
};
