#include "aiocheck/noise_fit.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace aiocheck {
namespace {

// The noise is sought in steps of this many codes, a group's level in
// tenths of a code either side of its mean.
constexpr double kNoiseStep = 0.01;
constexpr int kLevelSteps = 10;
// A read the fitted level and noise cannot give counts as this unlikely.
constexpr double kLeastChance = 1e-12;

// The chance that a level x with noise sigma reads as code r.
double Chance(int r, double x, double sigma) {
  const double scale = sigma * std::sqrt(2.0);
  const double p = 0.5 * (std::erfc((r - 0.5 - x) / scale) - std::erfc((r + 0.5 - x) / scale));
  return std::max(p, kLeastChance);
}

// The log-likelihood of one level's groups at their best level.
double LevelLikelihood(std::span<const ReadGroup* const> groups, double sigma) {
  double sum = 0;
  for (const ReadGroup* g : groups) {
    for (const uint16_t r : *g) sum += r;
  }
  const double mean = sum / static_cast<double>(groups.size() * kReadsPerGroup);
  double best = -std::numeric_limits<double>::infinity();
  for (int d = -kLevelSteps; d <= kLevelSteps; ++d) {
    const double x = mean + d / (2.0 * kLevelSteps);
    double log_l = 0;
    for (const ReadGroup* g : groups) {
      for (const uint16_t r : *g) log_l += std::log(Chance(r, x, sigma));
    }
    best = std::max(best, log_l);
  }
  return best;
}

// Through a converter with held trial bits: each level is sought in
// twentieths of a code over the whole levels whose answers are among its
// reads; one whose reads more than kWidestLevel levels could give is left
// out. The noise is sought in coarse steps first, then in kNoiseStep.
constexpr int kFractions = 20;
constexpr int kWidestLevel = 64;
constexpr double kCoarseStep = 0.05;

// One level's reads as the converter's answers see them.
struct FoldedLevel {
  std::vector<int> counts;  // of each distinct code read
  int first = 0;            // the whole levels whose answers are read
  int last = 0;
  int window_first = 0;
  // For each whole level from window_first: the index of its answer among
  // the codes read, -1 for a code not read.
  std::vector<int> index_of;
};

std::vector<FoldedLevel> FoldLevels(std::span<const std::vector<const ReadGroup*>> levels,
                                    std::span<const BitFault> faults, int reach) {
  std::vector<uint16_t> answers;
  answers.reserve(kCodes + 2);
  for (int y = -1; y <= kCodes; ++y) answers.push_back(TrialReading(y, faults));
  const auto answer = [&](int y) {
    const int index = std::clamp(y, -1, kCodes) + 1;
    return answers[static_cast<size_t>(index)];
  };
  std::vector<FoldedLevel> folded;
  for (const auto& groups : levels) {
    std::vector<uint16_t> codes;
    FoldedLevel level;
    for (const ReadGroup* g : groups) {
      for (const uint16_t r : *g) {
        const auto at = std::find(codes.begin(), codes.end(), r);
        if (at == codes.end()) {
          codes.push_back(r);
          level.counts.push_back(1);
        } else {
          ++level.counts[static_cast<size_t>(at - codes.begin())];
        }
      }
    }
    int first = kCodes, last = -1;
    for (int y = -1; y <= kCodes; ++y) {
      if (std::find(codes.begin(), codes.end(), answer(y)) == codes.end()) continue;
      first = std::min(first, y);
      last = std::max(last, y);
    }
    if (last < first || last - first > kWidestLevel) continue;
    level.first = first;
    level.last = last;
    level.window_first = first - reach;
    for (int y = level.window_first; y <= last + reach; ++y) {
      const auto at = std::find(codes.begin(), codes.end(), answer(y));
      level.index_of.push_back(at == codes.end() ? -1 : static_cast<int>(at - codes.begin()));
    }
    folded.push_back(std::move(level));
  }
  return folded;
}

// The log-likelihood of every level's reads at its best level, with noise
// sigma.
double FoldedLikelihood(std::span<const FoldedLevel> levels, double sigma) {
  std::vector<NoiseWeights> weights;
  weights.reserve(kFractions);
  for (int k = 0; k < kFractions; ++k) weights.emplace_back(-0.5 + (k + 0.5) / kFractions, sigma);
  std::vector<double> chance;
  double total = 0;
  for (const FoldedLevel& level : levels) {
    double best = -std::numeric_limits<double>::infinity();
    for (int base = level.first; base <= level.last; ++base) {
      for (const NoiseWeights& w : weights) {
        chance.assign(level.counts.size(), 0);
        for (int d = -w.reach(); d <= w.reach(); ++d) {
          const int index =
              level.index_of[static_cast<size_t>(base + w.base() + d - level.window_first)];
          if (index >= 0) chance[static_cast<size_t>(index)] += w.weight(w.base() + d);
        }
        double log_l = 0;
        for (size_t i = 0; i < chance.size(); ++i)
          log_l += level.counts[i] * std::log(std::max(chance[i], kLeastChance));
        best = std::max(best, log_l);
      }
    }
    total += best;
  }
  return total;
}

}  // namespace

NoiseFit FitNoiseThrough(std::span<const std::vector<const ReadGroup*>> levels,
                         std::span<const BitFault> faults, double most_noise) {
  NoiseFit fit;
  const int reach = static_cast<int>(std::ceil(6 * most_noise + 0.5)) + 1;
  const std::vector<FoldedLevel> folded = FoldLevels(levels, faults, reach);
  if (folded.empty()) return fit;
  const auto log_l = [&](double sigma) { return FoldedLikelihood(folded, sigma); };
  double best_sigma = 0, best = log_l(0);
  const auto try_noise = [&](double sigma) {
    const double l = log_l(sigma);
    if (l > best) {
      best = l;
      best_sigma = sigma;
    }
  };
  const int coarse_steps = static_cast<int>(std::floor(most_noise / kCoarseStep + 1e-9));
  for (int step = 1; step <= coarse_steps; ++step) try_noise(step * kCoarseStep);
  const double coarse = best_sigma;
  for (int step = -4; step <= 4; ++step) {
    const double sigma = coarse + step * kNoiseStep;
    if (step != 0 && sigma >= 0 && sigma <= most_noise + 1e-9) try_noise(sigma);
  }
  // The span of noise whose log-likelihood lies within 1/2 of the best.
  double low = best_sigma, high = best_sigma;
  while (low - kNoiseStep >= 0 && log_l(low - kNoiseStep) >= best - 0.5) low -= kNoiseStep;
  while (high + kNoiseStep <= most_noise + 1e-9 && log_l(high + kNoiseStep) >= best - 0.5)
    high += kNoiseStep;
  fit.noise = best_sigma;
  fit.uncertainty = std::max(kNoiseStep, (high - low) / 2);
  return fit;
}

NoiseFit FitNoise(std::span<const std::vector<const ReadGroup*>> levels, double most_noise) {
  NoiseFit fit;
  if (levels.empty()) return fit;
  std::vector<double> log_l;
  if (most_noise < kNoiseStep) return fit;
  const int steps = static_cast<int>(std::floor(most_noise / kNoiseStep + 1e-9));
  for (int step = 1; step <= steps; ++step) {
    const double sigma = kNoiseStep * step;
    double total = 0;
    for (const auto& level : levels) total += LevelLikelihood(level, sigma);
    log_l.push_back(total);
  }
  const auto best = std::max_element(log_l.begin(), log_l.end());
  const auto at = static_cast<size_t>(best - log_l.begin());
  // The span of noise whose log-likelihood lies within 1/2 of the best.
  size_t low = at, high = at;
  while (low > 0 && log_l[low - 1] >= *best - 0.5) --low;
  while (high + 1 < log_l.size() && log_l[high + 1] >= *best - 0.5) ++high;
  fit.noise = kNoiseStep * static_cast<double>(at + 1);
  fit.uncertainty = std::max(kNoiseStep, kNoiseStep * static_cast<double>(high - low) / 2);
  return fit;
}

}  // namespace aiocheck
