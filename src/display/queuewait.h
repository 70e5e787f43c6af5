#pragma once

#include "serialplatform.h"

#include <functional>

namespace display::platform {

// Waits while the driver's output queue empties. `queued` gives the bytes
// still queued, or a negative number when the line is gone. TimedOut when
// the queue has not shrunk for idleMs: a line that never drains must not
// freeze the program, and a slow one that keeps moving gets the time it needs.
// Stopped when a stop is asked for meanwhile.
DrainResult waitWhileQueued(const std::function<qint64()> &queued, int idleMs);

} // namespace display::platform
