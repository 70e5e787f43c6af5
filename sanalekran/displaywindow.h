#pragma once

#include "commandlog.h"
#include "displaymodel.h"

#include <QWidget>

class QComboBox;
class QListWidget;
class QStackedWidget;
class ScreenPlacer;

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
    // Puts the window at the right edge of its screen once it is shown and
    // framed, leaving the main window's width free; placed() tells when.
    void placeBeside();

signals:
    void placed();

private:
    QComboBox *makeModelSwitch(const QString &model);
    QComboBox *makeEmulationSwitch(Emulation emulation);
    QListWidget *makeLog();
    void chooseModel(int index);
    void chooseEmulation(int index);
    void nameCommands(const QByteArray &bytes);

    ScreenPlacer *placer_ = nullptr;
    bool scrollPending_ = false;
    Led8Model led_;
    Vfd2x20Model vfd_;
    CommandLog commands_{Emulation::Mixed};
    QComboBox *modelSwitch_ = nullptr;
    QComboBox *emulationSwitch_ = nullptr;
    QStackedWidget *views_ = nullptr;
    QListWidget *log_ = nullptr;
};
