#pragma once

#include <QString>

// The few serial-line operations Qt leaves to the platform.
namespace display::platform {

enum class DeviceCheck { Ok, Missing, NotTerminal, NoPermission };

// Whether the path names a terminal device this process may open. Nothing is
// created or opened.
DeviceCheck checkDevice(const QString &device);

enum class DrainResult { Done, TimedOut, HungUp };

// Waits until the bytes handed to the driver have left the port, at most
// timeoutMs. A line that never drains must not freeze the program.
DrainResult drain(qintptr handle, int timeoutMs);

// Whether the far side of the line has gone away.
bool hungUp(qintptr handle);

// Drops whatever still waits to be sent, so closing cannot block on it.
void discardOutput(qintptr handle);

} // namespace display::platform
