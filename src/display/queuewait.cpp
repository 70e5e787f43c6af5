/*
 * Polls a driver's output queue until it empties, the line goes, a stop is asked for or progress
 * ceases.
 */
#include "queuewait.h"

#include "stoprequest.h"

#include <QDeadlineTimer>
#include <QThread>

namespace display::platform {

DrainResult waitWhileQueued(const std::function<qint64()> &queued, int idleMs)
{
    QDeadlineTimer idle(idleMs);
    qint64 last = -1;
    for (;;) {
        const qint64 pending = queued();
        if (pending < 0)
            return DrainResult::HungUp;
        if (pending == 0)
            return DrainResult::Done;
        if (stop::stopping())
            return DrainResult::Stopped;
        // Only a new low restarts the clock: 400 then 380 bytes does, going back up to 390 does
        // not.
        if (last < 0 || pending < last) {
            last = pending;
            idle.setRemainingTime(idleMs);
        } else if (idle.hasExpired()) {
            return DrainResult::TimedOut;
        }
        QThread::usleep(500);
    }
}

} // namespace display::platform
