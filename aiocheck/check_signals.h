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

// Notes SIGINT, SIGTERM, SIGHUP and SIGQUIT from now on.
void InstallStopSignals();
// The signal noted, or 0.
int StopSignal();
// Throws Stopped when a signal was noted.
void ThrowIfStopped();
// For tests: notes signal as if it had arrived (0 clears the note).
void NoteStopSignal(int signal);

}  // namespace aiocheck
