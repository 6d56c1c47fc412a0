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

}  // namespace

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
