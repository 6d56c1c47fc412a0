#include "aiocheck/check_signals.h"

#include <signal.h>

#include "platform/termination_signals.h"

namespace aiocheck {
namespace {

volatile sig_atomic_t noted_signal = 0;

void Note(int signal) {
  // The first signal counts; the run ends on it at the next look.
  if (noted_signal == 0) noted_signal = signal;
}

}  // namespace

void InstallStopSignals() {
  struct sigaction action {};
  action.sa_handler = Note;
  sigemptyset(&action.sa_mask);
  platform::ForEachTerminationSignal([&](int signal) { sigaction(signal, &action, nullptr); });
  for (const int signal : platform::kIgnoredSignals) ::signal(signal, SIG_IGN);
}

int StopSignal() {
  return noted_signal;
}

void ThrowIfStopped() {
  if (noted_signal != 0) throw Stopped{noted_signal};
}

void NoteStopSignal(int signal) {
  noted_signal = signal;
}

}  // namespace aiocheck
