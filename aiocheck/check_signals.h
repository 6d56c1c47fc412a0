// The signals that end a check run early. The handler only notes the
// signal; the measuring looks at the note before every port access and
// every read of the tick count (platform/checked_ports.h), so it stops
// within one bus cycle, sets the outputs to 0 and ends with 128 + the
// signal.
#pragma once

namespace aiocheck {

// Thrown out of the measurement when a signal was noted.
struct Stopped {
  int signal;
};

// Notes every signal that ends a program from now on; SIGPIPE and SIGXFSZ
// are ignored, so a report or log write that fails says so.
void InstallStopSignals();
// The signal noted, or 0.
int StopSignal();
// Throws Stopped when a signal was noted.
void ThrowIfStopped();
// For tests: notes signal as if it had arrived (0 clears the note).
void NoteStopSignal(int signal);

}  // namespace aiocheck
