// The D/A output's transfer as a faulty card gives it: a gain error, a bow
// (integral non-linearity) and one step of the wrong width (differential
// non-linearity), as the level in codes that the input wired to it sees. An
// ideal output puts out each code as itself.
#pragma once

#include <cstdint>

namespace sim {

struct DacTransfer {
  static constexpr double kTopCode = 4095;

  // The slope less 1, in percent, about code 0: code 4095 lies
  // 40.95 x gain_percent codes off, code 0 not at all.
  double gain_percent = 0;
  // Mid-scale this many codes above the straight line through the ends, as
  // a parabola through both ends.
  double bow_lsb = 0;
  // The step up to step_code (1..4095) is 1 + step_lsb codes wide: every
  // code from it up lies step_lsb codes higher.
  int step_code = 0;
  double step_lsb = 0;

  bool ideal() const { return gain_percent == 0 && bow_lsb == 0 && step_lsb == 0; }

  // The level of a code, in codes, unrounded; it may lie outside 0..4095.
  double Level(uint16_t code) const {
    const double u = code / kTopCode;
    double level = code * (1 + gain_percent / 100) + bow_lsb * 4 * u * (1 - u);
    if (code >= step_code) level += step_lsb;
    return level;
  }

  bool operator==(const DacTransfer&) const = default;
};

}  // namespace sim
