// Expanded uncertainties of the judged figures: a coverage factor of 2 on
// the standard uncertainty found from the samples taken (about 95 % for a
// normal distribution).
#pragma once

namespace aiocheck {

inline constexpr double kCoverageFactor = 2;
// A figure nearer its limit than this many standard uncertainties is
// measured again, and marginal where it stays so.
inline constexpr double kNearLimit = 3;

// The standard uncertainty that rounding to whole codes leaves in a mean of
// conversions of a level that lies anywhere between two codes: up to half
// a code either way without noise (uniform: 1/sqrt 12), and dithered away
// as the noise (one conversion's standard deviation of the level, codes)
// spans codes, as the first harmonic of the rounding's error falls with
// exp(-2 pi^2 noise^2).
double RoundingUncertainty(double noise_codes);

// The standard uncertainty of a standard deviation estimated with this many
// degrees of freedom (normal samples): spread / sqrt(2 freedom).
double SpreadUncertainty(double spread, int freedom);

}  // namespace aiocheck
