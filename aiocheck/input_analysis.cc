#include "aiocheck/input_analysis.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "aiocheck/noise_fit.h"
#include "aiocheck/uncertainty.h"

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
// An input whose reads spread more than this many times the median
// input's variance (or a quarter of a code squared) is not noise alone.
constexpr double kNoiseOutlierFactor = 4;
constexpr double kNoiseOutlierFloor = 0.25;
// Noise below half a code moves a reading of a whole code only now and
// then, by one code; a few such moves more than were seen (each adds about
// a code squared to the pooled squares) make the estimate an upper one.
constexpr double kUnseenFlips = 3;
// Through a faulty converter: a read is one the input could give when it
// is the converter's answer to the input's level moved by at most this many
// standard deviations of the noise, and one code.
constexpr double kReachSigmas = 3.5;
constexpr int kStrayReads = 2;
// A deviation is shown to a tenth of a millivolt at least.
constexpr int kVoltsDecimals = 4;
// Below this spread of the reads (codes) the noise is fitted with each
// group's level; above it the rounding adds its 1/12 code squared whatever
// the level.
constexpr double kFittedBelow = 0.5;
// The most noise the rounding can hide where the reads show none, codes.
constexpr double kHiddenNoise = 0.1;
// Through held trial bits the noise is sought up to this, or twice the
// spread read if more.
constexpr double kFoldedNoise = 3.0;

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

double ExpectedCode(double volts, bool unipolar) {
  return (unipolar ? volts : volts + 2.5) / kVoltsPerCode;
}

// The input levels (whole codes 0..4095) at which a converter with trial
// faults could give every read of each input.
class ThroughConverter {
 public:
  ThroughConverter(const ConverterFault& converter, double noise_codes) {
    base_ = static_cast<int>(std::lround(converter.offset));
    reach_ = static_cast<int>(std::ceil(kReachSigmas * UnderlyingNoise(noise_codes))) + 1;
    for (int x = 0; x < kTable; ++x) {
      table_[static_cast<size_t>(x)] = TrialReading(x - kMargin, converter.faults);
    }
  }

  // levels[x]: every read of the input but kStrayReads is an answer at
  // level x (the noise is estimated, its tails are long).
  void Levels(const std::array<std::array<uint16_t, kReadsPerGroup>, kInputGroups>& groups,
              std::array<bool, kCodes>& levels) const {
    for (int x = 0; x < kCodes; ++x) {
      int strays = 0;
      for (const auto& reads : groups) {
        for (const uint16_t r : reads) strays += !Gives(x, r);
        if (strays > kStrayReads) break;
      }
      levels[static_cast<size_t>(x)] = strays <= kStrayReads;
    }
  }

 private:
  static constexpr int kMargin = 128;
  static constexpr int kTable = kCodes + 2 * kMargin;

  bool Gives(int level, uint16_t reading) const {
    for (int d = -reach_; d <= reach_; ++d) {
      const int x = std::clamp(level + base_ + d + kMargin, 0, kTable - 1);
      if (table_[static_cast<size_t>(x)] == reading) return true;
    }
    return false;
  }

  int base_ = 0;
  int reach_ = 1;
  std::array<uint16_t, kTable> table_{};
};

bool AnyWithin(const std::array<bool, kCodes>& levels, double low, double high) {
  const int from = std::max(0, static_cast<int>(std::ceil(low)));
  const int to = std::min(kCodes - 1, static_cast<int>(std::floor(high)));
  for (int x = from; x <= to; ++x) {
    if (levels[static_cast<size_t>(x)]) return true;
  }
  return false;
}

bool Meet(const std::array<bool, kCodes>& a, const std::array<bool, kCodes>& b) {
  for (int x = 0; x < kCodes; ++x) {
    if (a[static_cast<size_t>(x)] && b[static_cast<size_t>(x)]) return true;
  }
  return false;
}

// What one converter makes of each input: the levels it could read, and
// whether they include the expected one.
struct Through {
  std::array<std::array<bool, kCodes>, kInputs> levels{};
  std::array<bool, kInputs> moving{};
  std::array<bool, kInputs> within{};
};

void JudgeThrough(const Measurements& m, const Expectations& expect, bool unipolar, int dac_input,
                  const ConverterFault& converter, double noise_codes, Through& t) {
  const auto through =
      std::make_unique<ThroughConverter>(converter, std::max(noise_codes, converter.noise_codes));
  const double tolerance_codes = expect.tolerance / kVoltsPerCode;
  for (int i = 0; i < kInputs; ++i) {
    if (i + 1 == dac_input) continue;
    through->Levels(m.inputs[i], t.levels[i]);
    // Moving, as through a sound converter, only where the groups differ.
    const double wander = Wander(m.inputs[i]);
    t.moving[i] = !AnyWithin(t.levels[i], 0, kCodes - 1) &&
                  wander > std::max(kMovingCodes, kMovingNoiseFactor * noise_codes);
    t.within[i] = true;
    if (expect.inputs) {
      const double e = ExpectedCode((*expect.inputs)[i], unipolar);
      t.within[i] = AnyWithin(t.levels[i], e - tolerance_codes, e + tolerance_codes);
    }
  }
}

// Every input through each converter: named only where no converter reads
// it so, as the first converter finds it.
void AnalyseThrough(const Measurements& m, const Expectations& expect, bool unipolar, int dac_input,
                    std::span<const ConverterFault> converters, InputResult& result) {
  std::vector<std::unique_ptr<Through>> all;
  for (const ConverterFault& c : converters) {
    all.push_back(std::make_unique<Through>());
    JudgeThrough(m, expect, unipolar, dac_input, c, result.noise_codes, *all.back());
  }
  const Through& first = *all.front();
  const auto explained = [&](int i) {
    return std::any_of(all.begin(), all.end(),
                       [&](const auto& t) { return !t->moving[i] && t->within[i]; });
  };
  const auto steady = [&](int i) {
    return std::any_of(all.begin(), all.end(), [&](const auto& t) { return !t->moving[i]; });
  };
  std::array<bool, kInputs> named{};
  for (int i = 0; i < kInputs; ++i) {
    if (i + 1 == dac_input || steady(i)) continue;
    named[i] = true;
    InputFault fault{InputFault::Kind::kMoving, i + 1};
    fault.volts = result.volts[i];
    fault.wander_volts = Wander(m.inputs[i]) * kVoltsPerCode;
    result.faults.push_back(fault);
  }
  if (!result.judged) return;
  const auto& expected = *expect.inputs;
  for (int i = 0; i < kInputs; ++i) {
    for (int j = i + 1; j < kInputs; ++j) {
      if (i + 1 == dac_input || j + 1 == dac_input || named[i] || named[j]) continue;
      if (explained(i) || explained(j)) continue;
      if (std::abs(expected[i] - expected[j]) <= 2 * expect.tolerance) continue;
      if (!Meet(first.levels[i], first.levels[j])) continue;
      named[i] = named[j] = true;
      result.faults.push_back(
          {InputFault::Kind::kShorted, i + 1, j + 1, result.volts[i], expected[i], expected[j]});
    }
  }
  for (int i = 0; i < kInputs; ++i) {
    if (i + 1 == dac_input || named[i] || explained(i)) continue;
    InputFault fault{InputFault::Kind::kOutOfTolerance, i + 1};
    fault.volts = result.volts[i];
    fault.expected = expected[i];
    result.faults.push_back(fault);
  }
}

bool HasTrial(std::span<const ConverterFault> converters) {
  return std::any_of(converters.begin(), converters.end(), [](const ConverterFault& c) {
    return std::any_of(c.faults.begin(), c.faults.end(),
                       [](const BitFault& f) { return f.kind == BitFault::Kind::kTrialBit; });
  });
}

struct Pooled {
  double squares = 0;
  int freedom = 0;
  std::array<bool, kInputs> used{};  // the inputs pooled
};

bool Clipped(const std::array<uint16_t, kReadsPerGroup>& reads) {
  return std::any_of(reads.begin(), reads.end(),
                     [](uint16_t r) { return r == 0 || r == kCodes - 1; });
}

// Adds the spread of one group of reads in a row to an input's sums.
void AddGroup(const std::array<uint16_t, kReadsPerGroup>& reads, double& squares, int& freedom) {
  if (Clipped(reads)) return;
  const double mean = GroupMean(reads);
  for (const uint16_t r : reads) squares += (r - mean) * (r - mean);
  freedom += kReadsPerGroup - 1;
}

// Each input's reads in a row, pooled over its groups away from the rails
// (a clipped reading has no noise to show); reads in a row are too close in
// time for a floating input to move between them. Pooled over the inputs
// whose spread is like the median input's, so a changing signal on a few
// inputs does not count as noise.
Pooled PooledSpread(const Measurements& m, int groups, std::span<const bool> skip) {
  std::array<double, kInputs> squares{};
  std::array<int, kInputs> freedom{};
  std::vector<double> variances;
  for (int i = 0; i < kInputs; ++i) {
    if (!skip.empty() && skip[static_cast<size_t>(i)]) continue;
    for (int g = 0; g < groups; ++g) AddGroup(m.inputs[i][g], squares[i], freedom[i]);
    if (groups == kInputGroups) {
      for (int g = 0; g < m.noise_groups; ++g)
        AddGroup(m.noise_reads[i][g], squares[i], freedom[i]);
    }
    if (freedom[i] > 0) variances.push_back(squares[i] / freedom[i]);
  }
  Pooled pooled;
  if (variances.empty()) return pooled;
  auto middle = variances.begin() + static_cast<std::ptrdiff_t>(variances.size() / 2);
  std::nth_element(variances.begin(), middle, variances.end());
  const double ceiling = std::max(kNoiseOutlierFactor * *middle, kNoiseOutlierFloor);
  for (int i = 0; i < kInputs; ++i) {
    if (freedom[i] == 0 || squares[i] / freedom[i] > ceiling) continue;
    pooled.squares += squares[i];
    pooled.freedom += freedom[i];
    pooled.used[static_cast<size_t>(i)] = true;
  }
  return pooled;
}

}  // namespace

NoiseEstimate EstimateNoise(const Measurements& m, int groups, std::span<const bool> skip) {
  const Pooled p = PooledSpread(m, groups, skip);
  NoiseEstimate e;
  e.freedom = p.freedom;
  if (p.freedom == 0) return e;
  e.reading = std::sqrt(p.squares / p.freedom);
  if (e.reading > 0 && e.reading < kFittedBelow) {
    // The rounding's share of a small spread depends on where each level
    // lies: each group's level is fitted with the noise.
    std::vector<std::vector<const ReadGroup*>> fitted;
    for (int i = 0; i < kInputs; ++i) {
      if (!p.used[static_cast<size_t>(i)]) continue;
      fitted.emplace_back();
      for (int g = 0; g < groups; ++g) {
        if (!Clipped(m.inputs[i][g])) fitted.back().push_back(&m.inputs[i][g]);
      }
      if (fitted.back().empty()) fitted.pop_back();
    }
    const NoiseFit fit = FitNoise(fitted, kFittedBelow);
    e.codes = fit.noise;
    e.uncertainty = kCoverageFactor * fit.uncertainty;
    return e;
  }
  e.codes = UnderlyingNoise(e.reading);
  // The level's noise moves with the reading's by reading / codes; the
  // rounding hides noise well under half a code, by up to a tenth of a
  // code where the reads show none.
  double u = SpreadUncertainty(e.reading, p.freedom);
  if (e.codes > 0) u *= e.reading / e.codes;
  const double hidden = kHiddenNoise * RoundingUncertainty(e.codes) / RoundingUncertainty(0);
  e.uncertainty = kCoverageFactor * std::sqrt(u * u + hidden * hidden);
  return e;
}

NoiseEstimate EstimateNoiseThrough(const Measurements& m, std::span<const BitFault> faults) {
  std::vector<std::vector<const ReadGroup*>> levels;
  int reads = 0;
  double squares = 0;
  for (int i = 0; i < kInputs; ++i) {
    if (Wander(m.inputs[i]) > kMovingCodes) continue;
    std::vector<const ReadGroup*> groups;
    const auto add = [&](const ReadGroup& g) {
      if (Clipped(g)) return;
      groups.push_back(&g);
      const double mean = GroupMean(g);
      for (const uint16_t r : g) squares += (r - mean) * (r - mean);
    };
    for (const ReadGroup& g : m.inputs[i]) add(g);
    for (int g = 0; g < m.noise_groups; ++g) add(m.noise_reads[i][g]);
    if (groups.empty()) continue;
    reads += static_cast<int>(groups.size()) * kReadsPerGroup;
    levels.push_back(std::move(groups));
  }
  NoiseEstimate e;
  if (levels.empty()) return e;
  // The held bits fold the noise onto fewer or more codes, so the spread
  // as read only bounds the search.
  const double spread = std::sqrt(squares / reads);
  const NoiseFit fit = FitNoiseThrough(levels, faults, std::max(kFoldedNoise, 2 * spread));
  e.freedom = reads - static_cast<int>(levels.size());
  // Each level fitted takes a degree of freedom, as a mean does from a
  // spread: the likeliest noise is low by as much.
  const double freedom_share = std::sqrt(static_cast<double>(reads) / e.freedom);
  e.codes = fit.noise * freedom_share;
  e.uncertainty = kCoverageFactor * fit.uncertainty * freedom_share;
  // One conversion's spread as a sound converter would read it.
  const double read = std::sqrt(e.codes * e.codes + 1.0 / 12);
  e.reading = read >= 0.5 ? read : e.codes;
  return e;
}

double NoiseCodes(const Measurements& m, int groups) {
  return EstimateNoise(m, groups).reading;
}

double NoiseForConversions(const Measurements& m, int groups) {
  const Pooled p = PooledSpread(m, groups, {});
  if (p.freedom == 0 || p.squares == 0) return 0;
  return std::sqrt((p.squares + kUnseenFlips) / p.freedom);
}

std::array<bool, kInputs> MovedInputs(const Measurements& m, const ConverterFault& converter,
                                      double noise_codes) {
  std::array<bool, kInputs> moved{};
  const int offset = static_cast<int>(std::lround(std::abs(converter.offset)));
  const int reach = static_cast<int>(std::ceil(kReachSigmas * noise_codes)) + 1 + offset;
  for (int i = 0; i < kInputs; ++i) {
    double sum = 0;
    for (const auto& reads : m.inputs[i]) sum += GroupMean(reads);
    const int centre = static_cast<int>(std::lround(sum / kInputGroups));
    for (int y = std::max(0, centre - reach); y <= std::min(kCodes - 1, centre + reach); ++y) {
      if (TrialReading(y, converter.faults) != y) {
        moved[static_cast<size_t>(i)] = true;
        break;
      }
    }
  }
  return moved;
}

double CodeToVolts(double code, bool unipolar) {
  return (unipolar ? code : code - (kCodes / 2.0)) * kVoltsPerCode;
}

InputResult AnalyseInputs(const Measurements& m, const Expectations& expect, bool unipolar,
                          int dac_input, std::span<const ConverterFault> converters,
                          double offset_codes) {
  InputResult result;
  result.noise_codes = NoiseCodes(m);
  result.judged = expect.inputs.has_value();
  for (int i = 0; i < kInputs; ++i) {
    double sum = 0;
    for (const auto& reads : m.inputs[i]) sum += GroupMean(reads);
    result.mean_codes[i] = sum / kInputGroups;
    result.volts[i] = CodeToVolts(result.mean_codes[i], unipolar);
  }
  // Each reading's mean: the noise over its reads, and the rounding, which
  // noise under half a code does not dither away.
  const NoiseEstimate noise = EstimateNoise(m);
  const double spread = noise.reading / std::sqrt(kInputGroups * kReadsPerGroup);
  const double rounding = RoundingUncertainty(noise.codes);
  const double u_volts =
      kCoverageFactor * std::sqrt(spread * spread + rounding * rounding) * kVoltsPerCode;
  for (int i = 0; i < kInputs; ++i) {
    result.uncertainty_volts[i] = u_volts;
    if (expect.inputs) result.deviation_volts[i] = result.volts[i] - (*expect.inputs)[i];
  }
  if (HasTrial(converters)) {
    result.through_converter = true;
    AnalyseThrough(m, expect, unipolar, dac_input, converters, result);
    for (InputFault& f : result.faults) f.uncertainty = u_volts;
    result.passed = result.faults.empty();
    return result;
  }
  std::array<bool, kInputs> moving{};
  for (int i = 0; i < kInputs; ++i) {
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
  if (result.judged) {
    const auto& expected = *expect.inputs;
    const double alike = std::max(kAlikeCodes, kAlikeNoiseFactor * result.noise_codes);
    std::array<bool, kInputs> shorted{};
    const double shift_volts = offset_codes * kVoltsPerCode;
    for (int i = 0; i < kInputs; ++i) {
      for (int j = i + 1; j < kInputs; ++j) {
        if (i + 1 == dac_input || j + 1 == dac_input || moving[i] || moving[j]) continue;
        // Readings at an end of the range are alike whatever the inputs carry.
        if (AtRail(result.mean_codes[i]) || AtRail(result.mean_codes[j])) continue;
        if (std::abs(result.mean_codes[i] - result.mean_codes[j]) > alike) continue;
        if (std::abs(expected[i] - expected[j]) <= 2 * expect.tolerance) continue;
        // A short pulls both inputs off their own voltages; one that reads
        // its own, or its own shifted by the comparator's offset as every
        // input is, merely happens to read like a pair that is shorted.
        const auto own = [&](int k) {
          return Within(result.volts[k], expected[k], expect.tolerance) ||
                 Within(result.volts[k], expected[k] + shift_volts, expect.tolerance);
        };
        if (own(i) || own(j)) continue;
        shorted[i] = shorted[j] = true;
        InputFault fault{
            InputFault::Kind::kShorted, i + 1, j + 1, result.volts[i], expected[i], expected[j]};
        result.faults.push_back(fault);
      }
    }
    for (int i = 0; i < kInputs; ++i) {
      if (i + 1 == dac_input) continue;
      result.verdicts[i] = DecideFigure(result.deviation_volts[i], u_volts, expect.tolerance,
                                        expect.limits.decision, kVoltsDecimals);
      if (moving[i] || shorted[i] || result.verdicts[i].within) continue;
      InputFault fault{InputFault::Kind::kOutOfTolerance, i + 1};
      fault.volts = result.volts[i];
      fault.expected = expected[i];
      fault.decimals = result.verdicts[i].decimals;
      result.faults.push_back(fault);
    }
  }
  for (InputFault& f : result.faults) f.uncertainty = u_volts;
  result.passed = result.faults.empty();
  return result;
}

}  // namespace aiocheck
