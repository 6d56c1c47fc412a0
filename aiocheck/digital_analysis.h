// Judging the digital loopback: which line fails and how, from the bytes
// written and read back.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "aiocheck/measurements.h"

namespace aiocheck {

struct DigitalLineFault {
  enum class Kind { kStuck, kShorted, kUnexplained };
  Kind kind;
  int bit;
  int level = -1;        // kStuck: 0 or 1
  uint8_t partners = 0;  // kShorted: the bits it reads as the AND with
};

struct DigitalResult {
  int failing_patterns = 0;
  std::vector<DigitalLineFault> faults;  // by bit; a short once, from its lower bit
};

// A line stuck at a level reads it for every pattern. A line shorted to
// others reads as their AND: it fails exactly where it is written 1 and one
// of them 0. Anything else is unexplained, with its bit named.
DigitalResult AnalyseDigital(std::span<const DigitalRead> reads);

}  // namespace aiocheck
