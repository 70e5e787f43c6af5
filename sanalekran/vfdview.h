#pragma once

#include <QWidget>

class Vfd2x20Model;

// Two lines of twenty green-blue character cells on black.
class VfdView : public QWidget {
    Q_OBJECT
public:
    explicit VfdView(const Vfd2x20Model &model, QWidget *parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    const Vfd2x20Model &model_;
};
