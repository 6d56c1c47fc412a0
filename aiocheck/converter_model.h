// What a card with held bits reads: the D/A output's held bits change the
// level on the wired input, the comparison D/A's held bits make the
// successive approximation converge wrongly. With noise a conversion reads
// the faulty converter's answer to the level plus a rounded Gaussian draw,
// so the mean of many conversions and the codes they can give follow from
// the noise's weights.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace aiocheck {

struct BitFault {
  enum class Kind { kDacBit, kTrialBit };
  Kind kind;
  int bit;
  int level;
  bool operator==(const BitFault&) const = default;
};

// The reading a converter with faults gives for D/A code dac_code with the
// comparator off by offset codes, without noise.
uint16_t PredictedReading(int dac_code, std::span<const BitFault> faults, int offset);

// The D/A code the output's held bits make of code.
int HeldDacCode(int code, std::span<const BitFault> faults);

// The successive approximation of a whole input code with the trial faults
// among faults (the D/A faults are left out): 0..4095.
uint16_t TrialReading(int input, std::span<const BitFault> faults);

// The chance that a conversion of a whole-code level, with the comparator
// off by offset codes and noise of this standard deviation, lands d codes
// from the level: weight(d) for d in -reach..reach.
class NoiseWeights {
 public:
  NoiseWeights(double offset, double noise_codes);
  int base() const { return base_; }    // the whole part of the offset
  int reach() const { return reach_; }  // around base
  // d from base - reach to base + reach.
  double weight(int d) const {
    const int index = d - base_ + reach_;
    return weights_[static_cast<size_t>(index)];
  }

 private:
  int base_;
  int reach_;
  std::vector<double> weights_;
};

// The standard deviation of the Gaussian noise behind readings of a whole
// code whose rounded spread is reading_noise: rounding adds about 1/12 of a
// code squared once the noise spans codes; below half a code it adds
// nothing one could take off.
double UnderlyingNoise(double reading_noise);

}  // namespace aiocheck
