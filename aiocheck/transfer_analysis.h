// Judging the D/A-to-input sweep: offset, gain, integral and differential
// non-linearity against a best-fit line, missing codes, non-monotonic
// steps; and, when it fails, the stuck bit that explains it.
//
// Where a bit explains a failure it is found by prediction: for each stuck
// bit of the D/A output (the output skips codes, so pairs of D/A codes give
// the same reading) and of the comparison D/A (the successive approximation
// converges wrongly, so some result codes never come whatever the input),
// the sweep that fault would give is computed and compared with the one
// measured. A D/A output fault leaves the other inputs alone; a trial fault
// makes them read only codes it can reach, which tells the two apart where
// their sweeps agree.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "aiocheck/expect_file.h"
#include "aiocheck/measurements.h"

namespace aiocheck {

struct BitFault {
  enum class Kind { kDacBit, kTrialBit };
  Kind kind;
  int bit;
  int level;
  bool operator==(const BitFault&) const = default;
};

struct TransferResult {
  bool follows = false;  // enough codes between the clipped ends to judge
  int first_code = 0;    // the D/A codes judged (readings not clipped)
  int last_code = 0;
  double offset_codes = 0;  // the best-fit line at D/A code 0, less 0
  double gain_percent = 0;  // its slope less 1
  double inl_codes = 0;     // largest distance from the line, signed
  int inl_at = 0;
  double dnl_codes = 0;  // largest step less one code (in fitted codes), signed
  int dnl_at = 0;        // the step from this D/A code to the next
  int missing_codes = 0;
  int first_missing = -1;
  int missing_allowed = 0;  // what the gain alone skips
  // More D/A codes read 0 below first_code, or 4095 above last_code, than
  // the offset and gain limits allow.
  bool clipped_low = false;
  bool clipped_high = false;
  // What the noise adds to the INL and DNL limits.
  double inl_allowance = 0;
  double dnl_allowance = 0;
  int non_monotonic = 0;
  int first_non_monotonic = -1;
  std::array<float, kCodes> dnl{};  // per step, for the plot
  bool passed = false;
  // The bits that explain a failure (one or two), the offset with them, and
  // how many codes they predict.
  std::vector<BitFault> explanation;
  int explanation_offset = 0;
  int explanation_matches = 0;
};

// The conversions a D/A code needs so that a sound card with this noise (the
// standard deviation of one conversion, in codes) misses no code by chance:
// at least at_least, at most 64.
int ConversionsPerCode(double noise_codes, int at_least);

// The reading a converter with faults gives for D/A code dac_code with the
// comparator off by offset codes.
uint16_t PredictedReading(int dac_code, std::span<const BitFault> faults, int offset);

// noise_codes: the standard deviation of one conversion, from the inputs.
// other_readings: the other inputs' readings (rounded codes), which a trial
// fault also bends.
TransferResult AnalyseTransfer(const Measurements& m, const Limits& limits, double noise_codes,
                               std::span<const uint16_t> other_readings);

}  // namespace aiocheck
