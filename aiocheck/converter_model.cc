/*
 * Predicts the codes a converter with held bits reads. PredictedReading applies the output's held
 * bits, adds the offset and puts the sum through the successive approximation with its own held
 * bits; NoiseWeights spreads a level over neighbouring codes.
 */
#include "aiocheck/converter_model.h"

#include <cmath>

namespace aiocheck {
namespace {

// Weights are kept out to this many standard deviations.
constexpr double kReachSigmas = 6;

}  // namespace

int HeldDacCode(int code, std::span<const BitFault> faults) {
  for (const BitFault& f : faults) {
    if (f.kind != BitFault::Kind::kDacBit) continue;
    const int mask = 1 << f.bit;
    code = f.level ? code | mask : code & ~mask;
  }
  return code;
}

uint16_t TrialReading(int input, std::span<const BitFault> faults) {
  int level_set = 0, level_clear = 0;
  for (const BitFault& f : faults) {
    if (f.kind != BitFault::Kind::kTrialBit) continue;
    (f.level ? level_set : level_clear) |= 1 << f.bit;
  }
  int result = 0;
  for (int bit = 0x800; bit != 0; bit >>= 1) {
    // With bit 3 held at 1, input 100 reads 95: the trial of 96 becomes 104 and is dropped, and
    // the five lower bits then all stay.
    const int trial = result | bit;
    // The comparator reads 1 (the bit is dropped) where the trial level lies
    // above the input.
    if (!(((trial | level_set) & ~level_clear) > input)) result = trial;
  }
  return static_cast<uint16_t>(result);
}

uint16_t PredictedReading(int dac_code, std::span<const BitFault> faults, int offset) {
  return TrialReading(HeldDacCode(dac_code, faults) + offset, faults);
}

NoiseWeights::NoiseWeights(double offset, double noise_codes) {
  base_ = static_cast<int>(std::floor(offset + 0.5));
  const double fraction = offset - base_;  // -0.5 .. 0.5
  // Written as a negation so that NaN also takes the path without noise, with its single weight at
  // base.
  if (!(noise_codes > 0)) {
    reach_ = 0;
    weights_ = {1.0};
    return;
  }
  // The added 0.5 makes room for the fraction: noise of 1 code gives 7, so 15 weights.
  reach_ = static_cast<int>(std::ceil(kReachSigmas * noise_codes + 0.5));
  const auto below = [&](double x) {
    return 0.5 * std::erfc(-(x - fraction) / (noise_codes * std::sqrt(2.0)));
  };
  for (int d = -reach_; d <= reach_; ++d) weights_.push_back(below(d + 0.5) - below(d - 0.5));
}

double UnderlyingNoise(double reading_noise) {
  // From 0.5 on the difference below stays positive: 0.25 - 1/12 gives about 0.41.
  if (reading_noise < 0.5) return reading_noise;
  return std::sqrt(reading_noise * reading_noise - 1.0 / 12);
}

}  // namespace aiocheck
