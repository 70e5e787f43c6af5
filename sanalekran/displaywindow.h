#pragma once

#include "commandlog.h"
#include "displaymodel.h"

#include <QWidget>

class QComboBox;
class QListWidget;
class QStackedWidget;

// The virtual display's window: the display, a switch between the two models
// and one among the 2×20 display's command sets, and a log of what arrived.
class DisplayWindow : public QWidget {
    Q_OBJECT
public:
    DisplayWindow(const QString &model, Emulation emulation, const QString &device,
                  const QString &link, QWidget *parent = nullptr);

    // Shows the bytes and logs them; under a command set of the 2×20 display,
    // further log lines name the commands they ended.
    void receive(const QByteArray &bytes);
    // Blanks the display and empties the log.
    void clear();
    // What the chosen model shows, as the headless mode prints it.
    QStringList shown() const;
    // Puts the window at the right edge of its screen, as narrow as needed to
    // leave the main window's width free at the left. It is done once the
    // window is shown and framed, when its whole size is known; placed()
    // tells when.
    void placeBeside();

    // One line of the log for a burst of bytes (a long one takes several, each
    // with whole bytes): the time it arrived, the bytes in hex, and the bytes
    // as Windows-1254 text with the control bytes named.
    static QString logLine(const QTime &time, const QByteArray &bytes);

signals:
    void placed();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void fitScreen();
    void moveBeside();

    bool beside_ = false;
    bool placed_ = false;
    bool scrollPending_ = false;
    Led8Model led_;
    Vfd2x20Model vfd_;
    CommandLog commands_{Emulation::Mixed};
    QComboBox *modelSwitch_ = nullptr;
    QComboBox *emulationSwitch_ = nullptr;
    QStackedWidget *views_ = nullptr;
    QListWidget *log_ = nullptr;
};
