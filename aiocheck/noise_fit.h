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

#include "aiocheck/converter_model.h"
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

// The same through a converter whose held trial bits fold the levels onto
// other codes (all of them move where a low bit is held): each read is the
// converter's answer to the level plus the noise, rounded, so the reads'
// own spread says little of the noise. Each level is sought among those
// whose answers give its reads; one whose reads any of a wide span of
// levels could give tells nothing of the noise and is left out.
NoiseFit FitNoiseThrough(std::span<const std::vector<const ReadGroup*>> levels,
                         std::span<const BitFault> faults, double most_noise);

}  // namespace aiocheck
