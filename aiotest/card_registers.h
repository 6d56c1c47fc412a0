// The VELTRIX card as the test program drives it: four byte registers at
// CardBase+0..+3 and the operations over them. Each operation is a fixed
// sequence of single-byte port accesses; the card counts and latches every
// write, so the order, number and values of the accesses are the contract.
#pragma once

#include <cstdint>

#include "aiotest/program_state.h"

namespace aiotest {

// Register offsets from CardBase.
// Write: digital output lines. Read: digital input lines.
inline constexpr uint16_t REG_DIGITAL = 0;
// Write: trial code bits 7..0. Read: bit 0 comparator (1 = trial code above
// the input), bit 1 the configuration memory's data line (ignored here).
inline constexpr uint16_t REG_TRIAL_LOW = 1;
// Write: multiplexer channel in bits 7..4, trial code bits 11..8 in bits 3..0.
inline constexpr uint16_t REG_TRIAL_HIGH = 2;
// Write: D/A code half; bit 6 selects the half (0 = bits 5..0, 1 = bits
// 11..6), bit 7 stays 0 (it would address the configuration lines).
inline constexpr uint16_t REG_DAC = 3;

// Records base as CardBase; touches no port.
void SelectCard(uint16_t base);
// One write of value to REG_DIGITAL.
void WriteDigital(uint8_t value);
// One read of REG_DIGITAL.
uint8_t ReadDigital();
// Two writes to REG_DAC, low half first; code bits 15..12 are ignored.
void WriteDac(uint16_t code);
// Sets the comparison D/A's trial code with the multiplexer field at 0: bits
// 7..0 to REG_TRIAL_LOW, then bits 11..8 to REG_TRIAL_HIGH (two writes).
void WriteTrialCode(uint16_t code);
// Software successive approximation of multiplexer channel (bits 3..0 count):
// three writes selecting the channel, then twelve write-write-read steps from
// the most significant bit. 39 accesses, no waits. Returns 0..4095.
uint16_t ConvertChannel(uint8_t channel);

}  // namespace aiotest
