#pragma once

#include <QObject>

class QWidget;

// Keeps a window within its screen and, when asked, puts it at the
// right edge of the screen, as narrow as needed to leave the main window's
// width free at the left. That is done once the window is shown and framed,
// when its whole size is known; placed() tells when.
class ScreenPlacer : public QObject {
    Q_OBJECT
public:
    explicit ScreenPlacer(QWidget *window);

    void placeBeside() { beside_ = true; }

signals:
    void placed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void fitScreen();
    void moveBeside();

    QWidget *window_;
    bool beside_ = false;
    bool placed_ = false;
};
