#pragma once

#include "displaymodel.h"

#include <QWidget>

class QComboBox;
class QPlainTextEdit;
class QStackedWidget;

// The virtual display's window: the display, a switch between the two models
// and a log of what arrived.
class DisplayWindow : public QWidget {
    Q_OBJECT
public:
    explicit DisplayWindow(const QString &model, const QString &device, const QString &link,
                           QWidget *parent = nullptr);

    void receive(const QByteArray &bytes);

private:
    Led8Model led_;
    Vfd2x20Model vfd_;
    QComboBox *modelSwitch_ = nullptr;
    QStackedWidget *views_ = nullptr;
    QPlainTextEdit *log_ = nullptr;
};
