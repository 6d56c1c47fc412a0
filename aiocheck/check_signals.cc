#include "aiocheck/check_signals.h"

#include <signal.h>

#include <initializer_list>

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
  for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaction(signal, &action, nullptr);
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
