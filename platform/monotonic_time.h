// Monotonic time in nanoseconds: the one clock of the tick count, the
// simulated bus's pacing and the terminal's timing. Both clocks are read
// through the vDSO, without a system call; the coarse one is cheaper still
// and moves in steps of the kernel tick (1 to 4 ms), so it is only compared
// with times taken from itself.
#pragma once

#include <time.h>

#include <cstdint>

namespace platform {

inline int64_t NowNs() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return int64_t{t.tv_sec} * 1'000'000'000 + t.tv_nsec;
}

inline int64_t CoarseNowNs() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC_COARSE, &t);
  return int64_t{t.tv_sec} * 1'000'000'000 + t.tv_nsec;
}

}  // namespace platform
