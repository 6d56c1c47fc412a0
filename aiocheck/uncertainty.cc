#include "aiocheck/uncertainty.h"

#include <cmath>
#include <numbers>

namespace aiocheck {

double RoundingUncertainty(double noise_codes) {
  constexpr double kUniform = 0.28867513459481287;  // 1 / sqrt(12)
  const double pi = std::numbers::pi;
  return kUniform * std::exp(-2 * pi * pi * noise_codes * noise_codes);
}

double SpreadUncertainty(double spread, int freedom) {
  return freedom > 0 ? spread / std::sqrt(2.0 * freedom) : spread;
}

}  // namespace aiocheck
