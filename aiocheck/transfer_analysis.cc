#include "aiocheck/transfer_analysis.h"

#include <algorithm>
#include <cmath>

#include "aiocheck/uncertainty.h"

namespace aiocheck {
namespace {

constexpr double kTopCode = kCodes - 1;
// Fewer judged codes than this, or a smaller span of readings, and the input
// does not follow the D/A output at all.
constexpr int kMinimumCodes = 64;
constexpr double kMinimumSpan = 32;

// A mean is judged where no conversion of it is likely to have been held at
// a rail: a rail pins the noise's tail and lifts (or lowers) the mean there,
// most at the ends of the sweep, where a bow's INL is largest. Without noise,
// a mean that rounds to neither rail.
constexpr double kRailSigmas = 3;

struct Judged {
  explicit Judged(double noise_codes) : edge(std::max(0.5, kRailSigmas * noise_codes)) {}
  bool operator()(double reading) const { return reading >= edge && reading <= kTopCode - edge; }
  double edge;
};

SweepFit FitLine(const std::array<double, kCodes>& r, int first, int last, const Judged& judged) {
  double n = 0, sx = 0, sy = 0, sxx = 0, sxy = 0;
  for (int c = first; c <= last; ++c) {
    if (!judged(r[c])) continue;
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

// Below the most conversions a code the sweep took what the target asks
// for; at the most, the noise left is what that many leave.
double Residual(double noise_codes, int conversions) {
  if (conversions < kMaxConversionsPerCode) return kResidualTarget;
  return std::max(kResidualTarget, noise_codes / std::sqrt(conversions));
}

// The standard deviation of the noise left in code c's mean.
double MeanSpread(const Measurements& m, double reading_noise, int c) {
  const int n = m.code_conversions[static_cast<size_t>(c)];
  return reading_noise / std::sqrt(n > 0 ? n : m.conversions_per_code);
}

// The uncertainties of the line's offset and gain, from the scatter of the
// judged means about it, and of the largest INL and DNL: the noise left in
// the mean (or the two means of a step) where each lies, and the largest
// deviation that noise alone gives over the codes judged
// (sqrt(2 ln n) standard deviations), which a maximum picks up.
void Uncertainties(const Measurements& m, const SweepFit& fit, double reading_noise,
                   double level_noise, TransferResult& t) {
  const auto& r = m.sweep;
  const Judged judged(reading_noise);
  double n = 0, sx = 0, residues = 0;
  for (int c = t.first_code; c <= t.last_code; ++c) {
    if (!judged(r[c])) continue;
    n += 1;
    sx += c;
    const double e = r[c] - (fit.offset + fit.slope * c);
    residues += e * e;
  }
  if (n < 3) return;
  const double mean_x = sx / n;
  double sxx = 0;
  for (int c = t.first_code; c <= t.last_code; ++c) {
    if (judged(r[c])) sxx += (c - mean_x) * (c - mean_x);
  }
  const double scatter = std::sqrt(residues / (n - 2));
  const double u_offset = scatter * std::sqrt(1 / n + mean_x * mean_x / sxx);
  // Rounding shifts every code alike where the gain is near 1: the offset
  // carries it whole, the gain, INL and DNL hardly at all.
  const double rounding = RoundingUncertainty(level_noise);
  t.offset_uncertainty = kCoverageFactor * std::sqrt(u_offset * u_offset + rounding * rounding);
  // Where the D/A's levels keep the same fraction of a code over a stretch
  // (a step, a whole range), rounding errs alike over it and tilts the line:
  // errors of up to a either way tilt it by at most 3a over the codes'
  // width, taken as uniform.
  const double undithered = rounding * std::sqrt(12.0);
  const double width = std::max(1, t.last_code - t.first_code);
  const double u_tilt = std::sqrt(3.0) * 0.5 * undithered / width;
  t.gain_uncertainty = kCoverageFactor * 100 * std::hypot(scatter / std::sqrt(sxx), u_tilt);
  const double nominal = reading_noise / std::sqrt(m.conversions_per_code);
  const double extreme = std::sqrt(2 * std::log(n));
  // Where too little noise dithers the rounding, a maximum over the codes
  // finds a code read up to half a code off and a step up to a whole code
  // off (two codes rounded the other way), whatever the conversions.
  t.inl_own_uncertainty = kCoverageFactor * MeanSpread(m, reading_noise, t.inl_at);
  // The line a distance is taken from is no surer than its offset.
  t.inl_uncertainty =
      t.inl_own_uncertainty + extreme * nominal + 0.5 * undithered + kCoverageFactor * u_offset;
  const double step = std::hypot(MeanSpread(m, reading_noise, t.dnl_at),
                                 MeanSpread(m, reading_noise, t.dnl_at + 1));
  t.dnl_own_uncertainty = kCoverageFactor * step;
  t.dnl_uncertainty = t.dnl_own_uncertainty + extreme * std::sqrt(2.0) * nominal + undithered;
}

// A D/A code whose mean lies near a limit or beyond it: by how many
// standard deviations of its mean (or its step's) the figure there lies
// beyond the limit (negative: within it).
struct Doubt {
  int code;
  double beyond;
};

// The figures of the sweep; doubtful, if given, collects the D/A codes that
// break a limit and those within kNearLimit standard deviations of one.
// noise_codes: one conversion's standard deviation as read; the noise judged
// is set by the caller.
SweepFit Measure(const Measurements& m, const Limits& limits, double noise_codes, TransferResult& t,
                 std::vector<Doubt>* doubtful) {
  const auto& r = m.sweep;
  t.noise_codes = noise_codes;
  t.noise_reading = noise_codes;
  t.noise_limit = limits.noise_codes;
  t.residual_codes = Residual(noise_codes, m.conversions_per_code);
  t.at_most_conversions = t.residual_codes > kResidualTarget;
  t.inl_allowance = kMarginSigmas * t.residual_codes;
  t.dnl_allowance = kMarginSigmas * std::sqrt(2.0) * t.residual_codes;
  t.first_code = -1;
  // The codes to convert again are chosen on an early estimate of the
  // noise, which the final one may undercut, judging codes nearer a rail:
  // those are looked at too.
  const Judged judged(doubtful ? noise_codes / 2 : noise_codes);
  int judged_codes = 0;
  double low = kTopCode, high = 0;
  for (int c = 0; c < kCodes; ++c) {
    if (!judged(r[c])) continue;
    if (t.first_code < 0) t.first_code = c;
    t.last_code = c;
    ++judged_codes;
    low = std::min(low, r[c]);
    high = std::max(high, r[c]);
  }
  t.follows = judged_codes >= kMinimumCodes && high - low >= kMinimumSpan;
  if (!t.follows) return {};
  SweepFit fit = FitLine(r, t.first_code, t.last_code, judged);
  t.offset_codes = fit.offset;
  t.gain_percent = (fit.slope - 1) * 100;
  const double inl_limit = limits.inl_codes + t.inl_allowance;
  const double dnl_limit = limits.dnl_codes + t.dnl_allowance;
  // Breaking a limit makes a code doubtful however far; lying near it,
  // within what the noise left in its mean could do.
  const auto doubt = [&](int c, double beyond = 1) {
    if (doubtful && beyond > -kNearLimit) doubtful->push_back({c, beyond});
  };
  const auto beyond = [&](double figure, double limit, double spread) {
    if (!WithinLimit(figure, limit)) return 1.0;
    return spread > 0 ? (std::abs(figure) - limit) / spread : -kNearLimit;
  };
  for (int c = 0; c < kCodes; ++c) {
    // A reading that falls is non-monotonic even into a rail: clipping
    // only holds a reading, it never lowers it.
    if (c + 1 < kCodes && r[c + 1] < r[c] - t.dnl_allowance) {
      if (t.non_monotonic++ == 0) t.first_non_monotonic = c + 1;
      doubt(c);
      doubt(c + 1);
    }
    if (c < t.first_code || c > t.last_code || !judged(r[c])) continue;
    const double inl = r[c] - (fit.offset + fit.slope * c);
    if (std::abs(inl) > std::abs(t.inl_codes)) {
      t.inl_codes = inl;
      t.inl_at = c;
    }
    doubt(c, beyond(inl, inl_limit, MeanSpread(m, noise_codes, c)));
    if (c == t.last_code || !judged(r[c + 1])) continue;
    const double step = r[c + 1] - r[c];
    const double dnl = fit.slope > 0 ? step / fit.slope - 1 : step - 1;
    t.dnl[c] = static_cast<float>(dnl);
    if (std::abs(dnl) > std::abs(t.dnl_codes)) {
      t.dnl_codes = dnl;
      t.dnl_at = c;
    }
    const double step_beyond =
        beyond(dnl, dnl_limit,
               std::hypot(MeanSpread(m, noise_codes, c), MeanSpread(m, noise_codes, c + 1)));
    doubt(c, step_beyond);
    doubt(c + 1, step_beyond);
  }
  const int lowest = static_cast<int>(std::ceil(low));
  const int highest = static_cast<int>(std::floor(high));
  for (int code = lowest; code <= highest; ++code) {
    if (m.histogram[code] != 0) continue;
    if (t.missing_codes++ == 0) t.first_missing = code;
  }
  // A slope above 1 steps over codes by itself.
  t.missing_allowed = static_cast<int>(std::lround(std::max(0.0, fit.slope - 1) * (high - low)));
  // Within the limits only the ends of the sweep read at the rails (or so
  // near them that they are not judged).
  const double rail_codes =
      limits.offset_codes + limits.gain_percent / 100 * kCodes + 1 + (judged.edge - 0.5);
  t.clipped_low = t.first_code > rail_codes;
  t.clipped_high = kTopCode - t.last_code > rail_codes;
  fit.sound = t.missing_codes <= t.missing_allowed && !t.clipped_low && !t.clipped_high;
  t.passed =
      !t.clipped_low && !t.clipped_high && WithinLimit(t.offset_codes, limits.offset_codes) &&
      WithinLimit(t.gain_percent, limits.gain_percent) && WithinLimit(t.inl_codes, inl_limit) &&
      WithinLimit(t.dnl_codes, dnl_limit) && fit.sound && t.non_monotonic == 0;
  return fit;
}

}  // namespace

int ConversionsPerCode(double noise_codes, int at_least) {
  // The residue of the division must not ask for one more.
  const double needed =
      std::ceil(noise_codes * noise_codes / (kResidualTarget * kResidualTarget) - 1e-9);
  const int n = needed >= kMaxConversionsPerCode ? kMaxConversionsPerCode
                                                 : std::max(1, static_cast<int>(needed));
  return std::clamp(std::max(n, at_least), 1, kMaxConversionsPerCode);
}

std::vector<int> DoubtfulCodes(const Measurements& m, const Limits& limits, double noise_codes,
                               size_t max_codes) {
  TransferResult t;
  std::vector<Doubt> doubts;
  Measure(m, limits, noise_codes, t, &doubts);
  // Each code once, by its most doubtful figure; the codes that break a
  // limit first, then those nearest one.
  std::sort(doubts.begin(), doubts.end(), [](const Doubt& a, const Doubt& b) {
    return a.code != b.code ? a.code < b.code : a.beyond > b.beyond;
  });
  doubts.erase(std::unique(doubts.begin(), doubts.end(),
                           [](const Doubt& a, const Doubt& b) { return a.code == b.code; }),
               doubts.end());
  std::stable_sort(doubts.begin(), doubts.end(),
                   [](const Doubt& a, const Doubt& b) { return a.beyond > b.beyond; });
  const auto breaking = static_cast<size_t>(
      std::count_if(doubts.begin(), doubts.end(), [](const Doubt& d) { return d.beyond > 0; }));
  std::vector<int> doubtful;
  if (breaking > max_codes) return doubtful;
  for (size_t i = 0; i < doubts.size() && i < max_codes; ++i) doubtful.push_back(doubts[i].code);
  std::sort(doubtful.begin(), doubtful.end());
  return doubtful;
}

TransferResult AnalyseTransfer(const Measurements& m, const Limits& limits,
                               const NoiseEstimate& noise, std::span<const uint16_t> other_readings,
                               std::span<const double> other_expected) {
  TransferResult t;
  const double noise_codes = noise.reading;
  const SweepFit fit = Measure(m, limits, noise_codes, t, nullptr);
  // The noise is judged as the level's.
  t.noise_codes = noise.codes;
  t.noise_uncertainty = noise.uncertainty;
  const DecisionRule rule = limits.decision;
  t.noise_verdict = DecideFigure(t.noise_codes, t.noise_uncertainty, limits.noise_codes, rule, 2);
  t.noise_within = t.noise_verdict.within;
  if (!t.follows) return t;
  Uncertainties(m, fit, noise_codes, noise.codes, t);
  t.offset_verdict =
      DecideFigure(t.offset_codes, t.offset_uncertainty, limits.offset_codes, rule, 1);
  t.gain_verdict = DecideFigure(t.gain_percent, t.gain_uncertainty, limits.gain_percent, rule, 2);
  t.inl_verdict =
      DecideFigure(t.inl_codes, t.inl_own_uncertainty, limits.inl_codes + t.inl_allowance, rule, 2);
  t.dnl_verdict =
      DecideFigure(t.dnl_codes, t.dnl_own_uncertainty, limits.dnl_codes + t.dnl_allowance, rule, 2);
  t.passed = t.noise_within && !t.clipped_low && !t.clipped_high && t.offset_verdict.within &&
             t.gain_verdict.within && t.inl_verdict.within && t.dnl_verdict.within && fit.sound &&
             t.non_monotonic == 0;
  t.candidates =
      ExplainSweep(m, fit, noise_codes, limits.offset_codes, other_readings, other_expected);
  if (!t.candidates.empty()) {
    t.passed = false;
    t.explanation = t.candidates.front().faults;
    t.explanation_offset = static_cast<int>(std::lround(t.candidates.front().offset));
  }
  return t;
}

}  // namespace aiocheck
