/*
 * Runs a window's serial jobs on its worker and reports how a test ended. sendTest hands its
 * writes to start, which marks the pressed button busy once the worker accepts; afterwards the
 * mark ends, the caller's handler runs, and a failed run shows the message, then opens the
 * settings with causeLine's text.
 */
#include "lineoperation.h"

#include "display/messages.h"
#include "display/testrun.h"
#include "mesaj.h"

#include <memory>

namespace screens {

LineOperation::LineOperation(QWidget *window, display::PortResolver resolve)
    : window_(window), worker_(std::move(resolve))
{
}

bool LineOperation::start(QAbstractButton *pressed, display::LineWorker::Job job,
                          std::function<void()> done)
{
    const bool started = worker_.start(std::move(job), [this, done = std::move(done)] {
        busy_.end();
        if (done)
            done();
    });
    if (!started) {
        busy_.refuse(status_);
        return false;
    }
    // Marked only after acceptance, since a refused job has no end handler to lift the mark.
    busy_.begin(window_, pressed);
    return true;
}

QString causeLine(const display::RunResult &r)
{
    using display::RunResult;
    // Without a fault, port is matched against RunResult's codes instead of being printed as a
    // number.
    if (r.fault)
        return messages::kPortCauseText.arg(r.port).arg(r.operatorCause);
    switch (r.port) {
    case RunResult::kNotAPort: return messages::kKayitliPortGecersizText;
    case RunResult::kFileUnreadable: return messages::kAyarOkunamadiText;
    default: return messages::kKayitliPortYokText;
    }
}

// The run's failure is told when it has ended, never while the port is open.
bool LineOperation::sendTest(QAbstractButton *pressed, const QStringList &writes,
                             const QString &settingsFolder, std::function<void()> ended,
                             std::function<void(const QString &cause)> openSettings)
{
    // Shared because both lambdas outlive this call: the job fills it, the end handler reads it.
    auto result = std::make_shared<display::RunResult>();
    return start(
        pressed,
        [result, writes, settingsFolder](display::MSComm &MSComm1) {
            *result = display::runWrites(writes, MSComm1, settingsFolder);
        },
        [this, result, ended = std::move(ended), openSettings = std::move(openSettings)] {
            ended();
            if (result->done)
                return;
            showMessage(window_, messages::kTestFailedText);
            openSettings(causeLine(*result));
        });
}

} // namespace screens
