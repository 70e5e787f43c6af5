#pragma once

#include "busymark.h"
#include "display/lineworker.h"
#include "display/testrun.h"

#include <QStringList>

#include <functional>

class QAbstractButton;
class QLabel;
class QWidget;

namespace screens {

// A failed run's cause in a line, as the windows show it ("COM4: HAT BAYT ALMIYOR").
QString causeLine(const display::RunResult &r);

// A window's line operations: each runs beside the window on the window's
// own worker, the pressed button stays in while it runs, and a press while
// any operation runs in the program is refused with a beep and a word on the
// window's status line.
class LineOperation {
public:
    LineOperation(QWidget *window, display::PortResolver resolve);

    // Where a refusal is told; set once the window's controls exist.
    void setStatus(QLabel *status) { status_ = status; }

    // Starts job; `done` runs on the window's thread once it has returned and
    // the port is closed, after the button is let up. False, and nothing
    // runs, when another operation runs.
    bool start(QAbstractButton *pressed, display::LineWorker::Job job,
               std::function<void()> done = {});

    // One test's writes on the stored port and speed. `ended` runs first when
    // it has ended; a failed run then shows the fixed failure message and
    // `openSettings` with the cause in a line ("COM4: HAT 1 SANİYEDİR BAYT ALMIYOR").
    bool sendTest(QAbstractButton *pressed, const QStringList &writes,
                  const QString &settingsFolder, std::function<void()> ended,
                  std::function<void(const QString &cause)> openSettings);

    // Beeps and says on the status line that an operation runs.
    void refuse() { busy_.refuse(status_); }

    display::LineWorker &worker() { return worker_; }
    bool busy() const { return worker_.busy(); }

private:
    QWidget *window_;
    QLabel *status_ = nullptr;
    BusyMark busy_;
    // The window's serial control, on a thread of its own while an operation
    // runs; gone first, so a running job ends before anything it may touch.
    display::LineWorker worker_;
};

} // namespace screens
