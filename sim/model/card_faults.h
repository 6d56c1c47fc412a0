// Faults a bench can give a VELTRIX card, as the bench file names them, and
// the two small pieces the card applies them with: bits held at a level and
// lines tied together. Faults combine.
#pragma once

#include <cstdint>
#include <vector>

#include "sim/model/dac_transfer.h"

namespace sim {

// A line or bit held at 0 or 1 whatever drives it.
struct StuckBit {
  int bit;
  int level;
  bool operator==(const StuckBit&) const = default;
};

// Two lines or inputs tied together.
struct LinePair {
  int a;
  int b;
  bool operator==(const LinePair&) const = default;
};

struct CardFaults {
  // Digital output lines 0..7: the loopback and the inputs see the held level;
  // the output latch keeps what was written.
  std::vector<StuckBit> digital_output_stuck;
  // Digital input lines 0..7, held whatever drives them (after any short).
  std::vector<StuckBit> digital_input_stuck;
  // Digital input lines 0..7 shorted: each reads the AND of the two.
  std::vector<LinePair> digital_shorted;
  // D/A input bits 0..11: the output and the input wired to it skip codes.
  std::vector<StuckBit> dac_bit_stuck;
  // The D/A output's gain error and non-linearity, after any held bits.
  DacTransfer dac_transfer;
  // Analog inputs 1..16 left open: each wanders, whatever drives it.
  std::vector<int> input_open;
  // Analog inputs 1..16 tied: both read the mean of the two.
  std::vector<LinePair> inputs_shorted;
  // The comparator off by this many codes: every reading shifted by it.
  double comparator_offset_lsb = 0;
  // Comparison D/A bits 0..11 held: successive approximation goes wrong.
  std::vector<StuckBit> trial_bit_stuck;

  bool operator==(const CardFaults&) const = default;
};

// Bits of a width held at their levels: Apply(v) = (v & keep) | set.
class StuckBits {
 public:
  StuckBits() = default;
  // Throws std::invalid_argument for a bit outside 0..width-1 or a level
  // other than 0 and 1.
  StuckBits(const std::vector<StuckBit>& bits, int width);

  uint16_t Apply(uint16_t value) const { return static_cast<uint16_t>((value & keep_) | set_); }
  bool any() const { return keep_ != 0xFFFF; }

 private:
  uint16_t keep_ = 0xFFFF;
  uint16_t set_ = 0;
};

// The groups of lines that pairs tie together, directly or through others,
// each as a mask of lines (bit n - first for line n), groups of one left
// out. Throws std::invalid_argument for a line outside first..first+count-1
// or a line paired with itself.
std::vector<uint16_t> TiedGroups(const std::vector<LinePair>& pairs, int first, int count);

// Lines in groups that read as their AND: a low line pulls its group low.
inline uint8_t WiredAnd(uint8_t lines, const std::vector<uint16_t>& groups) {
  for (const uint16_t group : groups) {
    if ((lines & group) != group) lines = static_cast<uint8_t>(lines & ~group);
  }
  return lines;
}

}  // namespace sim
