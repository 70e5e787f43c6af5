#pragma once

#include <QObject>

#include <functional>

class QWidget;

// Keeps a window within its screen and, when asked, puts it at the
// right edge of the screen, as narrow as needed to leave the main window's
// width free at the left. A screen too narrow for both gets the window in
// its narrow form, beside when that fits, else over the main window's sample
// texts, clear of its buttons. That is done once the window is shown and
// framed, when its whole size is known; placed() tells when and where.
class ScreenPlacer : public QObject {
    Q_OBJECT
public:
    explicit ScreenPlacer(QWidget *window);

    void placeBeside() { beside_ = true; }
    // What makes the window narrower and lower when the screen lacks room.
    void setNarrowing(std::function<void()> narrow) { narrow_ = std::move(narrow); }

signals:
    // beside: at the right edge; else over the main window's sample texts.
    void placed(bool beside);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void fitScreen();
    void moveBeside();

    QWidget *window_;
    std::function<void()> narrow_;
    bool beside_ = false;
    bool placed_ = false;
};
