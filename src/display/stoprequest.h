#pragma once

// A stop asked for from outside, by a signal or by the owner of the line's
// thread: the step in progress on an open line gives up at its next look, the line is closed as
// after a failure (lock file and flock let go), and only then does the program end.
namespace display::stop {

// What ends the program once no line is in use; it must be safe to call from
// a signal handler (as _exit is).
using Ender = void (*)(int signal);
void setEnder(Ender ender);

// Called from a signal handler. Ends the program at once when no line is in
// use, else leaves it to the line's own clean-up.
void request(int signal) noexcept;

// The signal asked for, or 0.
int requested() noexcept;

// Whether the step on the line should give up now: a signal asked the program
// to end, or the line's own thread was asked to stop (a window's DURDUR, or
// the window closing while its operation runs).
bool stopping() noexcept;

// The control marks the time from the first check before an open to the end
// of the close; a stop asked for meanwhile ends the program at its end.
void lineInUse(bool inUse) noexcept;

} // namespace display::stop
