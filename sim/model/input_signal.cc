#include "sim/model/input_signal.h"

#include <cmath>
#include <numbers>

namespace sim {

double InputSignal::VoltsAt(uint64_t t_ns) const {
  // The phase from whole nanoseconds, so an hour-long run loses no precision
  // in sin() of a large argument.
  const double cycles = hz * (static_cast<double>(t_ns) * 1e-9);
  const double phase = cycles - std::floor(cycles);  // 0 <= phase < 1
  double unit = 0;
  switch (shape) {
    case SignalShape::kConstant:
      return offset;
    case SignalShape::kSine:
      unit = std::sin(2 * std::numbers::pi * phase);
      break;
    case SignalShape::kTriangle:
      // Up from 0 to 1 over the first quarter, down to -1 at three quarters.
      unit = phase < 0.25 ? 4 * phase : phase < 0.75 ? 2 - 4 * phase : 4 * phase - 4;
      break;
    case SignalShape::kSquare:
      unit = phase < 0.5 ? 1.0 : -1.0;
      break;
  }
  return offset + volts * unit;
}

}  // namespace sim
