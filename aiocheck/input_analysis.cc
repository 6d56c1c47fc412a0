#include "aiocheck/input_analysis.h"

#include <algorithm>
#include <cmath>

namespace aiocheck {
namespace {

constexpr double kVoltsPerCode = 5.0 / kCodes;
// Reads far apart that differ by more than this many codes (and many times
// the noise) come from an input that floats or carries a changing signal.
constexpr double kMovingCodes = 8;
constexpr double kMovingNoiseFactor = 8;
// Two inputs that read within this many codes (or a few times the noise)
// read alike.
constexpr double kAlikeCodes = 2;
constexpr double kAlikeNoiseFactor = 4;

bool AtRail(double code) {
  return code < 0.5 || code > kCodes - 1.5;
}

bool Within(double volts, double expected, double tolerance) {
  return std::abs(volts - expected) <= tolerance;
}

double GroupMean(const std::array<uint16_t, kReadsPerGroup>& reads) {
  double sum = 0;
  for (const uint16_t r : reads) sum += r;
  return sum / kReadsPerGroup;
}

// The largest difference between the group means of one input, in codes.
double Wander(const std::array<std::array<uint16_t, kReadsPerGroup>, kInputGroups>& groups) {
  double low = kCodes, high = -1;
  for (const auto& reads : groups) {
    const double mean = GroupMean(reads);
    low = std::min(low, mean);
    high = std::max(high, mean);
  }
  return high - low;
}

}  // namespace

double NoiseCodes(const Measurements& m, int groups) {
  // Each input's reads in a row, pooled over its groups away from the rails
  // (a clipped reading has no noise to show); reads in a row are too close in
  // time for a floating input to move between them. The median over the
  // inputs, so a changing signal on a few inputs does not count as noise.
  std::array<double, kInputs> noise{};
  int counted = 0;
  for (const auto& input : m.inputs) {
    double squares = 0;
    int freedom = 0;
    for (int g = 0; g < groups; ++g) {
      const double mean = GroupMean(input[g]);
      if (AtRail(mean)) continue;
      for (const uint16_t r : input[g]) squares += (r - mean) * (r - mean);
      freedom += kReadsPerGroup - 1;
    }
    if (freedom > 0) noise[counted++] = std::sqrt(squares / freedom);
  }
  if (counted == 0) return 0;
  const auto middle = noise.begin() + counted / 2;
  std::nth_element(noise.begin(), middle, noise.begin() + counted);
  if (counted % 2 == 1) return *middle;
  return (*middle + *std::max_element(noise.begin(), middle)) / 2;
}

double CodeToVolts(double code, bool unipolar) {
  return (unipolar ? code : code - (kCodes / 2.0)) * kVoltsPerCode;
}

InputResult AnalyseInputs(const Measurements& m, const Expectations& expect, bool unipolar,
                          int dac_input) {
  InputResult result;
  result.noise_codes = NoiseCodes(m);
  std::array<bool, kInputs> moving{};
  for (int i = 0; i < kInputs; ++i) {
    double sum = 0;
    for (const auto& reads : m.inputs[i]) sum += GroupMean(reads);
    result.mean_codes[i] = sum / kInputGroups;
    result.volts[i] = CodeToVolts(result.mean_codes[i], unipolar);
    if (i + 1 == dac_input) continue;
    const double wander = Wander(m.inputs[i]);
    if (wander > std::max(kMovingCodes, kMovingNoiseFactor * result.noise_codes)) {
      moving[i] = true;
      InputFault fault{InputFault::Kind::kMoving, i + 1};
      fault.volts = result.volts[i];
      fault.wander_volts = wander * kVoltsPerCode;
      result.faults.push_back(fault);
    }
  }
  result.judged = expect.inputs.has_value();
  if (result.judged) {
    const auto& expected = *expect.inputs;
    const double alike = std::max(kAlikeCodes, kAlikeNoiseFactor * result.noise_codes);
    std::array<bool, kInputs> shorted{};
    for (int i = 0; i < kInputs; ++i) {
      for (int j = i + 1; j < kInputs; ++j) {
        if (i + 1 == dac_input || j + 1 == dac_input || moving[i] || moving[j]) continue;
        // Readings at an end of the range are alike whatever the inputs carry.
        if (AtRail(result.mean_codes[i]) || AtRail(result.mean_codes[j])) continue;
        if (std::abs(result.mean_codes[i] - result.mean_codes[j]) > alike) continue;
        if (std::abs(expected[i] - expected[j]) <= 2 * expect.tolerance) continue;
        // A short pulls both inputs off their own voltages; one that reads
        // its own merely happens to read like a pair that is shorted.
        if (Within(result.volts[i], expected[i], expect.tolerance) ||
            Within(result.volts[j], expected[j], expect.tolerance)) {
          continue;
        }
        shorted[i] = shorted[j] = true;
        InputFault fault{
            InputFault::Kind::kShorted, i + 1, j + 1, result.volts[i], expected[i], expected[j]};
        result.faults.push_back(fault);
      }
    }
    for (int i = 0; i < kInputs; ++i) {
      if (i + 1 == dac_input || moving[i] || shorted[i]) continue;
      if (Within(result.volts[i], expected[i], expect.tolerance)) continue;
      InputFault fault{InputFault::Kind::kOutOfTolerance, i + 1};
      fault.volts = result.volts[i];
      fault.expected = expected[i];
      result.faults.push_back(fault);
    }
  }
  result.passed = result.faults.empty();
  return result;
}

}  // namespace aiocheck
