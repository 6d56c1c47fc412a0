#include "sim/model/floating_input.h"

namespace sim {
namespace {

constexpr double kTopCode = 4095;
constexpr double kShortestStretchNs = 0.2e9;
constexpr double kLongestStretchNs = 1.0e9;

}  // namespace

FloatingInput::FloatingInput(uint64_t seed)
    : random_(seed), start_code_(random_.Uniform(0, kTopCode)) {
  NextStretch();
}

void FloatingInput::NextStretch() {
  const double speed = random_.Uniform(kSlowestCodesPerSecond, kFastestCodesPerSecond) * 1e-9;
  codes_per_ns_ = random_.Uniform() < 0.5 ? -speed : speed;
  end_ns_ =
      start_ns_ + static_cast<uint64_t>(random_.Uniform(kShortestStretchNs, kLongestStretchNs));
}

// Each value from the stretch's start, so that it does not depend on which
// times were looked at before. A stretch moves at most 1.5 V, less than the
// range: it turns back at one end at most.
double FloatingInput::Position(uint64_t t_ns) const {
  const double elapsed = t_ns > start_ns_ ? static_cast<double>(t_ns - start_ns_) : 0.0;
  const double code = start_code_ + codes_per_ns_ * elapsed;
  if (code < 0) return -code;
  if (code > kTopCode) return 2 * kTopCode - code;
  return code;
}

double FloatingInput::CodeAt(uint64_t t_ns) {
  while (t_ns >= end_ns_) {
    start_code_ = Position(end_ns_);
    start_ns_ = end_ns_;
    NextStretch();
  }
  return Position(t_ns);
}

}  // namespace sim
