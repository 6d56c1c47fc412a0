// The simulated VELTRIX card's side of the port contract, as the card decodes
// it: its four registers, their bits, the configuration lines on REG_DAC, the
// layout of its configuration memory and where it answers at power-up. The
// card, its trace and the test helpers that drive it share these; the
// programs keep their own constants, their side of the contract.
//
// Registers, from the card's address:
//   +0 write  digital output latch
//   +0 read   digital inputs (the outputs looped back, or a fixed byte)
//   +1 write  trial code bits 7..0
//   +1 read   bit 0 comparator (1: trial code above the input code),
//             bit 1 the memory's data-out line, bits 7..2 read 0
//   +2 write  multiplexer channel (bits 7..4), trial code bits 11..8
//   +3 write  bit 7 clear: D/A code half (bit 6: 0 bits 5..0, 1 bits 11..6)
//             bit 7 set: memory lines CS (bit 0), SK (bit 1), DI (bit 2);
//             bit 3 reloads the card's address from the memory
//   +2, +3 read  nothing drives the bus: 0xFF
#pragma once

#include <cstddef>
#include <cstdint>

#include "sim/model/isa_bus.h"

namespace sim::card {

// Register offsets from the card's address.
inline constexpr uint8_t kRegDigital = 0;
inline constexpr uint8_t kRegTrialLow = 1;
inline constexpr uint8_t kRegTrialHigh = 2;
inline constexpr uint8_t kRegDac = 3;

// 12-bit codes of the D/A output and the comparison D/A.
inline constexpr uint16_t kCodeMax = 4095;

// Sixteen analog inputs behind the multiplexer, over a 5 V span (0..5 V, or
// -2.5..+2.5 V in the bipolar range).
inline constexpr int kInputs = 16;
inline constexpr double kSpanVolts = 5.0;

// REG_TRIAL_HIGH write: the channel above the trial code's top bits.
inline constexpr int kMuxShift = 4;
inline constexpr uint8_t kTrialHighBits = 0x0F;

// REG_DAC write with bit 7 clear: one half of the D/A code.
inline constexpr uint8_t kDacHighHalf = 0x40;
inline constexpr uint8_t kDacHalfBits = 0x3F;
inline constexpr int kDacHalfShift = 6;

// REG_DAC write with bit 7 set: the configuration lines.
inline constexpr uint8_t kConfigSelect = 0x80;
inline constexpr uint8_t kLineCs = 0x01;
inline constexpr uint8_t kLineSk = 0x02;
inline constexpr uint8_t kLineDi = 0x04;
inline constexpr uint8_t kReload = 0x08;

// REG_TRIAL_LOW read.
inline constexpr uint8_t kComparatorBit = 0x01;
inline constexpr uint8_t kDataOutBit = 0x02;

// The configuration memory: location 0 holds the address code (the address
// divided by 8), locations 1..6 the serial number, the rest is unused.
inline constexpr size_t kImageSize = 64;
inline constexpr size_t kAddressLocation = 0;
inline constexpr size_t kSerialLocation = 1;
inline constexpr size_t kSerialLength = 6;
inline constexpr uint8_t kErased = 0xFF;

// The address jumper makes the card answer here whatever location 0 holds.
inline constexpr uint16_t kJumperAddress = 0x200;

// The address code location 0 holds for an address.
constexpr uint8_t AddressCode(uint16_t address) {
  return static_cast<uint8_t>(address >> 3);
}

// Where the card answers at power-up or reload: location 0 times 8 on the
// ten address lines (an erased 0xFF gives 0x3F8), or the jumper's 0x200.
constexpr uint16_t PowerUpAddress(uint8_t address_code, bool jumper) {
  if (jumper) return kJumperAddress;
  return static_cast<uint16_t>((address_code * 8) & IsaBus::kPortMask);
}

// The configuration line levels as the card drives or shows them.
struct ConfigLines {
  bool cs = false;
  bool sk = false;
  bool di = false;
  bool dout = true;  // high whenever the memory does not drive it
};

}  // namespace sim::card
