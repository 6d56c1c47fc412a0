// One simulated card on a bus of its own with zero-time cycles on a virtual
// clock, driven register by register as a program would.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/ports.h"
#include "platform/virtual_clock.h"
#include "sim/model/isa_bus.h"
#include "sim/model/veltrix_card.h"

namespace test_support {

inline constexpr uint16_t kCardBase = 0x200;

// What a register write does to the card, as offset/value pairs from kCardBase.
struct RegWrite {
  uint8_t offset;
  uint8_t value;
};

// The program's conversion, written out: select the channel three times,
// then twelve trial steps from the top bit, keeping a bit while the
// comparator says the trial is not above the input.
inline uint16_t ConvertOn(platform::Ports& ports, uint8_t channel, uint16_t base = kCardBase) {
  const uint8_t mux = static_cast<uint8_t>(channel << 4);
  for (int i = 0; i < 3; ++i) ports.Out(base + 2, mux);
  uint16_t result = 0;
  for (uint16_t bit = 0x800; bit != 0; bit >>= 1) {
    const uint16_t trial = result | bit;
    ports.Out(base + 2, static_cast<uint8_t>(mux | (trial >> 8)));
    ports.Out(base + 1, static_cast<uint8_t>(trial));
    if ((ports.In(base + 1) & 0x01) == 0) result = trial;
  }
  return result;
}

// The D/A output set as the program's WriteDac does: low half, high half.
inline void WriteDacOn(platform::Ports& ports, uint16_t code, uint16_t base = kCardBase) {
  ports.Out(base + 3, code & 0x3F);
  ports.Out(base + 3, ((code >> 6) & 0x3F) | 0x40);
}

struct CardOnBus {
  explicit CardOnBus(const sim::CardSetup& setup = sim::CardSetup::Default(), uint64_t cycle_ns = 0)
      : bus(cycle_ns, clock), card(setup, bus) {}

  void Apply(const std::vector<RegWrite>& writes) {
    for (const RegWrite& w : writes) bus.Out(kCardBase + w.offset, w.value);
  }

  uint16_t Convert(uint8_t channel, uint16_t base = kCardBase) {
    return ConvertOn(bus, channel, base);
  }
  void WriteDac(uint16_t code, uint16_t base = kCardBase) { WriteDacOn(bus, code, base); }

  platform::VirtualClock clock;
  sim::IsaBus bus;
  sim::VeltrixCard card;
};

}  // namespace test_support
