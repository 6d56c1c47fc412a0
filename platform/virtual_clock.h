// Simulated time for runs without a wall clock: bus cycles and sleeps advance
// it, so a test of a whole dialog costs no real time.
#pragma once

#include <cstdint>

namespace platform {

struct VirtualClock {
  uint64_t now_ns = 0;
  void Advance(uint64_t ns) { now_ns += ns; }
  uint64_t now_ms() const { return now_ns / 1'000'000; }
};

}  // namespace platform
