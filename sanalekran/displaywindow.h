#pragma once

#include "commandlog.h"
#include "displaymodel.h"

#include <QWidget>

#include <optional>

class QComboBox;
class QHBoxLayout;
class QLabel;
class LedView;
class QPushButton;
class QListWidget;
class QStackedWidget;
class ScreenPlacer;

// The virtual display's window: the display, a switch between the two models
// and one among the 2×20 display's command sets, and a log of what arrived.
class DisplayWindow : public QWidget {
    Q_OBJECT
public:
    // Without a table the 2×20 display draws through its set's factory one,
    // and follows the set when it is switched.
    DisplayWindow(const QString &model, Emulation emulation, std::optional<codepage::Table> table,
                  const QString &device, const QString &link, QWidget *parent = nullptr);

    // Shows the bytes and logs them, in lines of whole commands and words;
    // further log lines name the commands they ended, as the model shown
    // reads them.
    void receive(const QByteArray &bytes);
    // The line was read empty: what a read left unfinished is logged now.
    void flushLog();
    // Between a till and a real display: the till's bytes are marked "→",
    // the display's answers "←", and events are logged as they happen.
    void setThrough(bool through);
    // The device the window offers to join first ("GERÇEK EKRAN…").
    void offerThrough(const QString &device) { offered_ = device; }
    void receiveBack(const QByteArray &bytes);
    void note(const QString &text);
    // Blanks the display and empties the log.
    void clear();
    // What the chosen model shows, as the headless mode prints it.
    QStringList shown() const;
    // Puts the window at the right edge of its screen once it is shown and
    // framed, leaving the main window's width free, or, where the screen is
    // too small for both, over the main window's sample texts; placed()
    // tells when and which.
    void placeBeside();

signals:
    void placed(bool beside);
    // The operator joined a real display (its device), or left it (empty).
    void throughChosen(const QString &device);

private:
    QComboBox *makeModelSwitch(const QString &model);
    QComboBox *makeEmulationSwitch(Emulation emulation);
    QComboBox *makeTableSwitch(std::optional<codepage::Table> table);
    void chooseTable(codepage::Table table);
    void showTableInEffect();
    QListWidget *makeLog();
    void chooseModel(int index);
    void chooseEmulation(int index);
    void useEmulation(Emulation chosen);
    void addName(const QString &name);
    void addToLog();
    void scrollLater();
    void chooseThrough();
    CommandLog freshLog() const;
    void restartLog();
    void narrow();

    ScreenPlacer *placer_ = nullptr;
    bool scrollPending_ = false;
    bool through_ = false;
    bool overMain_ = false; // placed over the main window's sample texts
    QString offered_;
    QPushButton *throughButton_ = nullptr;
    QPushButton *clear_ = nullptr;
    QHBoxLayout *top_ = nullptr;
    QHBoxLayout *pathRow_ = nullptr;
    QLabel *tableCaption_ = nullptr;
    QLabel *logCaption_ = nullptr;
    LedView *ledView_ = nullptr;
    Led8Model led_;
    Vfd2x20Model vfd_;
    CommandLog commands_{Emulation::Mixed};
    QComboBox *modelSwitch_ = nullptr;
    QComboBox *emulationSwitch_ = nullptr;
    QComboBox *tableSwitch_ = nullptr;
    QLabel *tableNow_ = nullptr;
    bool tableChosen_ = false; // by --table or the operator; else the set's own
    QStackedWidget *views_ = nullptr;
    QListWidget *log_ = nullptr;
};
