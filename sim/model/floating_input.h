// An open analog input: nothing drives it, so it wanders. A seeded random
// walk in straight stretches of 0.2 to 1 s, each at 0.5 to 1.5 V a second up
// or down, turning back at the ends of the range. Its value at a time depends
// only on the seed and the time, not on how often it is looked at.
#pragma once

#include <cstdint>

#include "sim/model/seeded_random.h"

namespace sim {

class FloatingInput {
 public:
  // Codes of the slowest and fastest drift (0.5 and 1.5 V a second over the
  // 5 V span of 4096 codes).
  static constexpr double kSlowestCodesPerSecond = 0.5 * 4096 / 5;
  static constexpr double kFastestCodesPerSecond = 1.5 * 4096 / 5;

  explicit FloatingInput(uint64_t seed);

  // The input in codes (0..4095, not rounded) at t, ns since the start. A time
  // before the stretch last reached counts as its start.
  double CodeAt(uint64_t t_ns);

 private:
  void NextStretch();
  double Position(uint64_t t_ns) const;

  SeededRandom random_;
  double start_code_;        // at the start of the stretch
  uint64_t start_ns_ = 0;    // of the stretch
  uint64_t end_ns_ = 0;      // of the stretch
  double codes_per_ns_ = 0;  // signed
};

}  // namespace sim
