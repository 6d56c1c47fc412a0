#include "aiocheck/figure_decision.h"

#include <algorithm>
#include <cmath>

#include "aiocheck/uncertainty.h"

namespace aiocheck {
namespace {

constexpr int kMostDecimals = 6;

double Rounded(double value, int decimals) {
  const double scale = std::pow(10.0, decimals);
  return std::round(value * scale) / scale;
}

}  // namespace

FigureVerdict DecideFigure(double value, double uncertainty, double limit, DecisionRule rule,
                           int decimals) {
  FigureVerdict v;
  const double size = std::abs(value);
  v.within = rule == DecisionRule::kGuarded ? WithinLimit(size + uncertainty, limit)
                                            : WithinLimit(size, limit);
  v.marginal = std::abs(size - limit) < kNearLimit * uncertainty / kCoverageFactor;
  v.acceptance = std::max(0.0, rule == DecisionRule::kGuarded ? limit - uncertainty : limit);
  // Shown as decided: a size over its limit never shows as the limit, one
  // within never over it (guarded, the value itself may lie within).
  const bool value_within = WithinLimit(size, limit);
  v.decimals = decimals;
  while (v.decimals < kMostDecimals) {
    const double shown = Rounded(size, v.decimals);
    const double shown_limit = Rounded(limit, v.decimals);
    if ((shown <= shown_limit) == value_within) break;
    ++v.decimals;
  }
  return v;
}

}  // namespace aiocheck
