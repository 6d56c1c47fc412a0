// The signals that end a check run early. The handler only notes the
// signal; the measuring loops look at the note between accesses (the
// conversion-time window through the port layer's busy hook), set the
// outputs to 0 and end with 128 + the signal.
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
