// The VELTRIX card's four byte registers at CardBase+0..+3 and the
// operations over them. Each operation is a fixed sequence of single-byte
// port accesses; the card counts and latches every write, so the order,
// number and values of the accesses are the contract.
#pragma once

#include <cstdint>

#include "card/card_base.h"

namespace card {

// Register offsets from CardBase.
// Write: digital output lines. Read: digital input lines.
inline constexpr uint16_t REG_DIGITAL = 0;
// Write: trial code bits 7..0. Read: bit 0 comparator (1 = trial code above
// the input), bit 1 the configuration memory's data line.
inline constexpr uint16_t REG_TRIAL_LOW = 1;
// Write: multiplexer channel in bits 7..4, trial code bits 11..8 in bits 3..0.
inline constexpr uint16_t REG_TRIAL_HIGH = 2;
// Write: D/A code half; bit 6 selects the half (0 = bits 5..0, 1 = bits
// 11..6), bit 7 stays 0 (set, it addresses the configuration lines,
// card/eeprom_read.h).
inline constexpr uint16_t REG_DAC = 3;

// The codes of the D/A output and of the comparison D/A: 12 bits.
inline constexpr int kCodes = 4096;
// The multiplexer's analog inputs, channels 0..15.
inline constexpr int kInputs = 16;
// Port accesses of one ConvertChannel: three channel writes, then twelve
// steps of two writes and a read. Each is one bus cycle, so this is also a
// conversion's length in bus cycles.
inline constexpr int kConversionAccesses = 39;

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
// the most significant bit. kConversionAccesses accesses, no waits. Returns
// 0..4095.
uint16_t ConvertChannel(uint8_t channel);
// One comparison as a conversion's first step makes it, at any trial code:
// the three channel writes, the trial code's high and low writes, one read
// (six accesses). True when the comparator reads 1, the trial code above the
// input.
bool ComparatorAbove(uint8_t channel, uint16_t trial);

}  // namespace card
