#include "aiocheck/transfer_analysis.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace aiocheck {
namespace {

constexpr double kTopCode = kCodes - 1;
// Fewer judged codes than this, or a smaller span of readings, and the input
// does not follow the D/A output at all.
constexpr int kMinimumCodes = 64;
constexpr double kMinimumSpan = 32;
// A fault explains the sweep when it predicts this share of the codes.
constexpr double kExplainedShare = 0.97;
// Other inputs' distinct readings needed before they decide between a trial
// fault and the D/A fault whose sweep looks the same.
constexpr size_t kDecidingReadings = 4;
// The number of codes a sound card may miss by chance in the sweep that the
// noise asks for.
constexpr double kChanceMissingCodes = 0.01;
// The largest comparator offset, in codes, taken as an offset rather than
// looked for among the held bits.
constexpr int kPlausibleOffset = 64;

bool Judged(double reading) {
  return reading >= 0.5 && reading <= kTopCode - 0.5;
}

struct Fit {
  double offset = 0;
  double slope = 1;
};

Fit FitLine(const std::array<double, kCodes>& r, int first, int last) {
  double n = 0, sx = 0, sy = 0, sxx = 0, sxy = 0;
  for (int c = first; c <= last; ++c) {
    if (!Judged(r[c])) continue;
    n += 1;
    sx += c;
    sy += r[c];
    sxx += static_cast<double>(c) * c;
    sxy += c * r[c];
  }
  const double denominator = n * sxx - sx * sx;
  if (n < 2 || denominator == 0) return {};
  const double slope = (n * sxy - sx * sy) / denominator;
  return {(sy - slope * sx) / n, slope};
}

void Measure(const Measurements& m, const Limits& limits, double noise_codes, TransferResult& t) {
  const auto& r = m.sweep;
  t.first_code = -1;
  int judged = 0;
  double low = kTopCode, high = 0;
  for (int c = 0; c < kCodes; ++c) {
    if (!Judged(r[c])) continue;
    if (t.first_code < 0) t.first_code = c;
    t.last_code = c;
    ++judged;
    low = std::min(low, r[c]);
    high = std::max(high, r[c]);
  }
  t.follows = judged >= kMinimumCodes && high - low >= kMinimumSpan;
  if (!t.follows) return;
  const Fit fit = FitLine(r, t.first_code, t.last_code);
  t.offset_codes = fit.offset;
  t.gain_percent = (fit.slope - 1) * 100;
  const double step_noise = 3 * noise_codes * std::sqrt(2.0 / m.conversions_per_code);
  for (int c = t.first_code; c <= t.last_code; ++c) {
    if (!Judged(r[c])) continue;
    const double inl = r[c] - (fit.offset + fit.slope * c);
    if (std::abs(inl) > std::abs(t.inl_codes)) {
      t.inl_codes = inl;
      t.inl_at = c;
    }
    if (c == t.last_code || !Judged(r[c + 1])) continue;
    const double step = r[c + 1] - r[c];
    const double dnl = fit.slope > 0 ? step / fit.slope - 1 : step - 1;
    t.dnl[c] = static_cast<float>(dnl);
    if (std::abs(dnl) > std::abs(t.dnl_codes)) {
      t.dnl_codes = dnl;
      t.dnl_at = c;
    }
    if (step < -std::max(1.0, step_noise)) {
      if (t.non_monotonic++ == 0) t.first_non_monotonic = c;
    }
  }
  const int lowest = static_cast<int>(std::ceil(low));
  const int highest = static_cast<int>(std::floor(high));
  for (int code = lowest; code <= highest; ++code) {
    if (m.histogram[code] != 0) continue;
    if (t.missing_codes++ == 0) t.first_missing = code;
  }
  // A slope above 1 steps over codes by itself.
  t.missing_allowed = static_cast<int>(std::lround(std::max(0.0, fit.slope - 1) * (high - low)));
  // Within the limits only the ends of the sweep read at the rails.
  const double rail_codes = limits.offset_codes + limits.gain_percent / 100 * kCodes + 1;
  t.clipped_low = t.first_code > rail_codes;
  t.clipped_high = kTopCode - t.last_code > rail_codes;
  // The noise left in a mean of n conversions widens what the figures may
  // show on a sound card: three standard deviations of a step and a point.
  t.dnl_allowance = step_noise;
  t.inl_allowance = 3 * noise_codes / std::sqrt(m.conversions_per_code);
  t.passed = !t.clipped_low && !t.clipped_high && std::abs(t.offset_codes) <= limits.offset_codes &&
             std::abs(t.gain_percent) <= limits.gain_percent &&
             std::abs(t.inl_codes) <= limits.inl_codes + t.inl_allowance &&
             std::abs(t.dnl_codes) <= limits.dnl_codes + t.dnl_allowance &&
             t.missing_codes <= t.missing_allowed && t.non_monotonic == 0;
}

// How well faults predict the sweep: the codes predicted within tolerance,
// with the offset that fits them best (the median difference).
struct Score {
  int matches = 0;
  int offset = 0;
};

Score Rate(const Measurements& m, std::span<const BitFault> faults, double tolerance,
           std::vector<double>& scratch) {
  scratch.clear();
  for (int c = 0; c < kCodes; ++c) {
    const uint16_t predicted = PredictedReading(c, faults, 0);
    if (predicted > 0 && predicted < kTopCode && Judged(m.sweep[c])) {
      scratch.push_back(m.sweep[c] - predicted);
    }
  }
  Score score;
  if (!scratch.empty()) {
    auto middle = scratch.begin() + static_cast<std::ptrdiff_t>(scratch.size() / 2);
    std::nth_element(scratch.begin(), middle, scratch.end());
    score.offset = static_cast<int>(std::lround(*middle));
  }
  for (int c = 0; c < kCodes; ++c) {
    score.matches += std::abs(m.sweep[c] - PredictedReading(c, faults, score.offset)) <= tolerance;
  }
  return score;
}

// False when some reading of another input is a code the trial faults among
// faults can never give.
bool OthersAllow(std::span<const BitFault> faults, std::span<const uint16_t> others, int offset) {
  std::vector<BitFault> trial;
  for (const BitFault& f : faults) {
    if (f.kind == BitFault::Kind::kTrialBit) trial.push_back(f);
  }
  if (trial.empty()) return true;
  std::vector<bool> reachable(kCodes, false);
  for (int input = -offset - 1; input <= kCodes - offset; ++input) {
    reachable[PredictedReading(input, trial, offset)] = true;
  }
  return std::all_of(others.begin(), others.end(), [&](uint16_t r) { return reachable[r]; });
}

bool HasTrial(std::span<const BitFault> faults) {
  return std::any_of(faults.begin(), faults.end(),
                     [](const BitFault& f) { return f.kind == BitFault::Kind::kTrialBit; });
}

void Explain(const Measurements& m, double noise_codes, std::span<const uint16_t> others,
             TransferResult& t) {
  const double tolerance = 0.5 + 3 * noise_codes / std::sqrt(m.conversions_per_code);
  const int needed = static_cast<int>(std::ceil(kExplainedShare * kCodes));
  std::vector<double> scratch;
  scratch.reserve(kCodes);
  // A healthy converter with a plausible offset needs no bit; an offset of
  // a large part of the range is a held bit's doing.
  const Score healthy = Rate(m, {}, tolerance, scratch);
  if (healthy.matches >= needed && std::abs(healthy.offset) <= kPlausibleOffset) return;

  std::vector<BitFault> singles;
  for (const auto kind : {BitFault::Kind::kDacBit, BitFault::Kind::kTrialBit}) {
    for (int bit = 0; bit < 12; ++bit) {
      for (int level = 0; level <= 1; ++level) singles.push_back({kind, bit, level});
    }
  }
  const bool others_decide =
      std::set<uint16_t>(others.begin(), others.end()).size() >= kDecidingReadings;
  Score best;
  bool best_trial_confirmed = false;
  const auto consider = [&](std::vector<BitFault> faults) {
    const Score score = Rate(m, faults, tolerance, scratch);
    if (score.matches < needed || score.matches < best.matches) return;
    const bool trial = HasTrial(faults);
    if (trial && !OthersAllow(faults, others, score.offset)) return;
    // Equal sweeps: the other inputs' readings confirm a trial fault.
    const bool confirmed = trial && others_decide;
    // Equal sweeps: a trial fault the other inputs confirm wins, then the
    // explanation that needs the smaller offset (a held top bit and an
    // offset of half the range give the same sweep).
    if (score.matches == best.matches) {
      const bool better_confirmed = confirmed && !best_trial_confirmed;
      const bool smaller_offset =
          confirmed == best_trial_confirmed && std::abs(score.offset) < std::abs(best.offset);
      if (!better_confirmed && !smaller_offset) return;
    }
    best = score;
    best_trial_confirmed = confirmed;
    t.explanation = std::move(faults);
    t.explanation_offset = score.offset;
    t.explanation_matches = score.matches;
  };
  for (const BitFault& f : singles) consider({f});
  if (!t.explanation.empty()) return;
  for (size_t i = 0; i < singles.size(); ++i) {
    for (size_t j = i + 1; j < singles.size(); ++j) {
      if (singles[i].kind == singles[j].kind && singles[i].bit == singles[j].bit) continue;
      consider({singles[i], singles[j]});
    }
  }
}

}  // namespace

int ConversionsPerCode(double noise_codes, int at_least) {
  // The chance that one conversion of each of the D/A codes around a code
  // misses it, for a sound card with this noise (Gaussian, rounded).
  double miss = 1;
  if (noise_codes > 0) {
    for (int d = -6; d <= 6; ++d) {
      const double hit = 0.5 * (std::erf((d + 0.5) / (noise_codes * std::sqrt(2.0))) -
                                std::erf((d - 0.5) / (noise_codes * std::sqrt(2.0))));
      miss *= 1 - hit;
    }
  } else {
    miss = 0;
  }
  int n = std::max(1, at_least);
  while (n < kMaxConversionsPerCode && kCodes * std::pow(miss, n) > kChanceMissingCodes) ++n;
  return n;
}

uint16_t PredictedReading(int dac_code, std::span<const BitFault> faults, int offset) {
  int level_set = 0, level_clear = 0;
  for (const BitFault& f : faults) {
    const int mask = 1 << f.bit;
    if (f.kind == BitFault::Kind::kDacBit) {
      dac_code = f.level ? dac_code | mask : dac_code & ~mask;
    } else if (f.level) {
      level_set |= mask;
    } else {
      level_clear |= mask;
    }
  }
  const int input = dac_code + offset;
  int result = 0;
  for (int bit = 0x800; bit != 0; bit >>= 1) {
    const int trial = result | bit;
    // The comparator reads 1 (the bit is dropped) where the trial level lies
    // above the input.
    if (!(((trial | level_set) & ~level_clear) > input)) result = trial;
  }
  return static_cast<uint16_t>(result);
}

TransferResult AnalyseTransfer(const Measurements& m, const Limits& limits, double noise_codes,
                               std::span<const uint16_t> other_readings) {
  TransferResult t;
  Measure(m, limits, noise_codes, t);
  if (!t.passed) Explain(m, noise_codes, other_readings, t);
  return t;
}

}  // namespace aiocheck
