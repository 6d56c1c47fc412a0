// The converter's noise where it spreads the reads over a code or two: the
// rounding to whole codes then narrows or widens an input's spread by where
// its level lies between two codes, so the spread alone misjudges the noise.
// Here each group of reads in a row is given the level that suits it best,
// and the noise is the one most likely to give all the groups' reads.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "aiocheck/measurements.h"

namespace aiocheck {

using ReadGroup = std::array<uint16_t, kReadsPerGroup>;

struct NoiseFit {
  double noise = 0;        // one conversion's standard deviation of the level, codes
  double uncertainty = 0;  // standard: half the span where the log-likelihood is within 1/2
};

// levels: the groups of reads of each level (none at a rail). The noise is
// sought up to most_noise codes.
NoiseFit FitNoise(std::span<const std::vector<const ReadGroup*>> levels, double most_noise);

}  // namespace aiocheck
