// Monotonic time in nanoseconds: the one clock of the tick count, the
// simulated bus's pacing and the terminal's timing, read through the vDSO
// without a system call (some 20 to 40 ns a read).
#pragma once

#include <time.h>

#include <cstdint>

namespace platform {

inline int64_t NowNs() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return int64_t{t.tv_sec} * 1'000'000'000 + t.tv_nsec;
}

}  // namespace platform
