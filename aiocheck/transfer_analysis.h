// Judging the D/A-to-input sweep: the converter's noise against its limit;
// offset, gain, integral and differential non-linearity against a best-fit
// line, missing codes, non-monotonic steps; and the held bits that explain
// a sweep a sound converter does not (fault_explanation.h).
//
// The sweep takes as many conversions a code as the noise asks for to leave
// no more than kResidualTarget codes of noise in a code's mean; the INL and
// DNL margins and the fall that counts as non-monotonic follow from that
// target, not from one run's estimate of the noise. Only where the noise
// asks for more than the most conversions a code do the margins widen, to
// what that many conversions leave.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "aiocheck/converter_model.h"
#include "aiocheck/expect_file.h"
#include "aiocheck/fault_explanation.h"
#include "aiocheck/figure_decision.h"
#include "aiocheck/input_analysis.h"
#include "aiocheck/measurements.h"

namespace aiocheck {

// The standard deviation of the noise left in a code's mean, in codes.
inline constexpr double kResidualTarget = 0.15;
// The INL margin in standard deviations of that noise (the DNL's is sqrt 2
// times as wide: a step has two means). Codes beyond the limits or near
// them are converted again (DoubtfulCodes).
inline constexpr double kMarginSigmas = 3.5;

struct TransferResult {
  bool follows = false;  // enough codes between the clipped ends to judge
  int first_code = 0;    // the D/A codes judged (readings not clipped)
  int last_code = 0;
  // The noise judged: the level's, one conversion's standard deviation with
  // the rounding taken off (NoiseEstimate::codes); noise_reading as read.
  double noise_codes = 0;
  double noise_reading = 0;
  double noise_limit = 0;
  bool noise_within = true;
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
  // The noise left in a code's mean that the margins follow from: the
  // target, or more where the conversions a code reached their most.
  double residual_codes = kResidualTarget;
  bool at_most_conversions = false;
  double inl_allowance = 0;
  double dnl_allowance = 0;
  int non_monotonic = 0;
  int first_non_monotonic = -1;     // the first D/A code whose reading falls
  std::array<float, kCodes> dnl{};  // per step, for the plot
  // Expanded uncertainties (k = 2) of noise_codes, offset_codes,
  // gain_percent, inl_codes and dnl_codes.
  double noise_uncertainty = 0;
  double offset_uncertainty = 0;
  double gain_uncertainty = 0;
  double inl_uncertainty = 0;
  double dnl_uncertainty = 0;
  // The INL's and DNL's without what noise adds to a maximum over the codes,
  // which the limits' margins already allow for: what they are decided by.
  double inl_own_uncertainty = 0;
  double dnl_own_uncertainty = 0;
  // Each of them against its limit under the decision rule.
  FigureVerdict noise_verdict, offset_verdict, gain_verdict, inl_verdict, dnl_verdict;
  bool passed = false;
  // The held bits that explain the sweep, best first; more than one where
  // this plug cannot tell them apart. explanation and its offset are the
  // first's.
  std::vector<Explanation> candidates;
  std::vector<BitFault> explanation;
  int explanation_offset = 0;
};

// The conversions a D/A code needs to leave at most kResidualTarget codes of
// this noise (one conversion's standard deviation) in a code's mean: at
// least at_least, at most kMaxConversionsPerCode.
int ConversionsPerCode(double noise_codes, int at_least);

// The D/A codes whose means break a limit, or lie within kNearLimit
// standard deviations of their noise of one (both codes of a step), to be
// converted again: those that break it first, then the nearest, at most
// max_codes; none where more than max_codes break it (a card that fails at
// many codes fails for a reason).
std::vector<int> DoubtfulCodes(const Measurements& m, const Limits& limits, double noise_codes,
                               size_t max_codes);

// noise: the converter's noise, from the inputs.
// other_readings: the other inputs' readings (rounded codes), which a trial
// fault also bends.
// other_expected: the codes the plug puts on the other inputs (none
// without expectations).
TransferResult AnalyseTransfer(const Measurements& m, const Limits& limits,
                               const NoiseEstimate& noise, std::span<const uint16_t> other_readings,
                               std::span<const double> other_expected = {});

}  // namespace aiocheck
