// Which signals end a program, for every program of the package: the
// catchable signals whose default action ends the process, crashes aside,
// and the two that are ignored so a failed write is reported instead.
#pragma once

#include <signal.h>

namespace platform {

// The real-time signals are added to these by ForEachTerminationSignal.
inline constexpr int kTerminationSignals[] = {SIGHUP,    SIGINT,  SIGQUIT, SIGTRAP,   SIGUSR1,
                                              SIGUSR2,   SIGALRM, SIGTERM, SIGSTKFLT, SIGXCPU,
                                              SIGVTALRM, SIGPROF, SIGIO,   SIGPWR,    SIGSYS};
// Ignored, so a log or report whose reader quit (EPIPE) or that reached the
// file-size limit (EFBIG) fails its write and the program says so.
inline constexpr int kIgnoredSignals[] = {SIGPIPE, SIGXFSZ};

// Calls f for every signal that ends a program.
template <typename F>
void ForEachTerminationSignal(F f) {
  for (int signo : kTerminationSignals) f(signo);
  for (int signo = SIGRTMIN; signo <= SIGRTMAX; ++signo) f(signo);
}

}  // namespace platform
