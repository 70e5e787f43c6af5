#pragma once

// Adapter facts and modem lines in place of the system's, for a test's
// scope: a pseudo-terminal has neither.

#include "display/serialplatform.h"

#include <optional>

using display::platform::AdapterFacts;
using display::platform::ModemLines;
using Facts = std::optional<AdapterFacts>;
using Lines = std::optional<ModemLines>;

struct StandIns {
    StandIns(const Facts &facts, const Lines &lines)
    {
        display::platform::injectAdapterFacts(facts);
        display::platform::injectModemLines(lines);
    }
    ~StandIns()
    {
        display::platform::injectAdapterFacts(std::nullopt);
        display::platform::injectModemLines(std::nullopt);
    }
    StandIns(const StandIns &) = delete;
    StandIns &operator=(const StandIns &) = delete;
};
