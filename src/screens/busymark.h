#pragma once

#include <QPointer>

class QAbstractButton;
class QLabel;
class QWidget;

namespace screens {

// How a window shows that its line operation runs: the pressed button stays
// pressed in and the pointer shows work going on; a press refused meanwhile
// beeps and says why on the status line.
class BusyMark {
public:
    void begin(QWidget *window, QAbstractButton *pressed);
    void end();
    void refuse(QLabel *status);

private:
    QPointer<QWidget> window_;
    QPointer<QAbstractButton> pressed_;
};

} // namespace screens
