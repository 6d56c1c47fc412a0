// A small random number generator for the bench (SplitMix64): the same seed
// gives the same numbers on every host and library, so a run repeats, and a
// draw costs a few multiplications and no allocation.
#pragma once

#include <cmath>
#include <cstdint>
#include <numbers>

namespace sim {

class SeededRandom {
 public:
  explicit SeededRandom(uint64_t seed) : state_(seed) {}

  uint64_t Next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15u);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
    return z ^ (z >> 31);
  }
  // Uniform in [0, 1).
  double Uniform() { return static_cast<double>(Next() >> 11) * 0x1.0p-53; }
  // Uniform in [low, high).
  double Uniform(double low, double high) { return low + (high - low) * Uniform(); }
  // Standard normal (Box-Muller; one of the pair is used, so a draw does not
  // depend on how many came before beyond the count).
  double Gaussian() {
    const double u = 1.0 - Uniform();  // (0, 1]: the logarithm stays finite
    return std::sqrt(-2.0 * std::log(u)) * std::cos(2.0 * std::numbers::pi * Uniform());
  }

  // A seed of its own for stream n of a seed, so that streams do not overlap.
  static uint64_t Derive(uint64_t seed, uint64_t n) {
    SeededRandom random(seed ^ (n * 0xD1B54A32D192ED03u));
    return random.Next();
  }

 private:
  uint64_t state_;
};

}  // namespace sim
