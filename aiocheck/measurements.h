// What the checks read from the card, before any judgement: filled by
// MeasureCard while the ports are reachable, analysed afterwards.
#pragma once

#include <array>
#include <cstdint>

#include "card/card_addresses.h"
#include "card/card_registers.h"

namespace aiocheck {

using card::kCodes;
using card::kInputs;
// The most conversions a code the sweep takes, however noisy the card.
inline constexpr int kMaxConversionsPerCode = 64;
// Each input is read in groups of conversions taken at moments far apart
// (before the sweep, half-way through it, after it; at least
// kGroupSpacingNs apart), so an input that floats shows as groups that
// disagree.
inline constexpr int kInputGroups = 3;
inline constexpr int kReadsPerGroup = 8;
inline constexpr int64_t kGroupSpacingNs = 80'000'000;
// The conversion time: short blocks of conversions of input 1, each timed
// on the monotonic clock; a preempted block only lasts longer.
inline constexpr int kTimingBlocks = 16;
inline constexpr int kBlockConversions = 32;
inline constexpr int kMostTimingBlocks = 1024;
// Where the noise lies near its limit, every input is read again in more
// groups of reads in a row, a few at a time, up to this many each.
inline constexpr int kMostNoiseGroups = 64;
inline constexpr int kNoiseGroupsAtATime = 8;
// Walking ones, walking zeros, 0x00, 0xFF, 0x55, 0xAA.
inline constexpr int kDigitalPatterns = 20;
// The configuration memory's locations read: the address code's and the
// serial number's, which follow it.
inline constexpr int kEepromLocations = card::kSerialFirst + card::kSerialLength;

struct DigitalRead {
  uint8_t written;
  uint8_t read;
};

struct Measurements {
  // The card answers: some channel's comparator reads 0 at trial code 0 and
  // some reads 1 at trial code 4095; a floating bus reads the same for both.
  bool comparator_low_seen = false;
  bool comparator_high_seen = false;
  uint8_t digital_after_00 = 0;
  uint8_t digital_after_ff = 0;
  bool card_answers = false;  // the comparator responds; the rest was measured

  std::array<uint8_t, kEepromLocations> memory{};
  std::array<DigitalRead, kDigitalPatterns> digital{};

  // The D/A sweep: the mean reading of the wired input at each D/A code and
  // how many conversions gave each result code.
  int conversions_per_code = 1;
  std::array<double, kCodes> sweep{};
  std::array<uint32_t, kCodes> histogram{};
  // The conversions behind each code's mean (more where it was converted
  // again); 0 where a sweep's mean was set without them.
  std::array<uint16_t, kCodes> code_conversions{};

  // inputs[input - 1][group][read].
  std::array<std::array<std::array<uint16_t, kReadsPerGroup>, kInputGroups>, kInputs> inputs{};

  // The further groups of reads in a row of each input, taken where the
  // noise lay near its limit: noise_reads[input - 1][group][read].
  int noise_groups = 0;
  std::array<std::array<std::array<uint16_t, kReadsPerGroup>, kMostNoiseGroups>, kInputs>
      noise_reads{};

  // D/A codes converted again because their means broke a limit by less
  // than the noise might.
  int reconverted_codes = 0;

  // The length of each timing block, in ns, and whether the host preempted
  // the program during it.
  int timing_blocks = 0;
  std::array<int64_t, kMostTimingBlocks> block_ns{};
  std::array<bool, kMostTimingBlocks> block_preempted{};
};

}  // namespace aiocheck
