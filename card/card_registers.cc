#include "card/card_registers.h"

#include "platform/ports.h"

namespace card {
namespace {

uint8_t ChannelField(uint8_t channel) {
  return static_cast<uint8_t>((channel & 0x0F) << 4);
}

// Three writes of the channel alone: the multiplexer's only settling time.
void SelectChannel(uint16_t high_port, uint8_t mux) {
  PortOut(high_port, mux);
  PortOut(high_port, mux);
  PortOut(high_port, mux);
}

// The trial code with the channel kept, then the comparator at once.
// Comparator 1: the trial code lies above the input.
bool CompareAt(uint16_t low_port, uint16_t high_port, uint8_t mux, uint16_t trial) {
  PortOut(high_port, static_cast<uint8_t>(mux | ((trial >> 8) & 0x0F)));
  PortOut(low_port, static_cast<uint8_t>(trial & 0xFF));
  return (PortIn(low_port) & 1) != 0;
}

}  // namespace

void SelectCard(uint16_t base) {
  CardBase = base;
}

void WriteDigital(uint8_t value) {
  PortOut(CardBase + REG_DIGITAL, value);
}

uint8_t ReadDigital() {
  return PortIn(CardBase + REG_DIGITAL);
}

void WriteDac(uint16_t code) {
  const uint16_t port = CardBase + REG_DAC;
  PortOut(port, code & 0x3F);
  PortOut(port, ((code >> 6) & 0x3F) | 0x40);
}

void WriteTrialCode(uint16_t code) {
  PortOut(CardBase + REG_TRIAL_LOW, code & 0xFF);
  PortOut(CardBase + REG_TRIAL_HIGH, (code >> 8) & 0x0F);
}

uint16_t ConvertChannel(uint8_t channel) {
  const uint16_t low_port = CardBase + REG_TRIAL_LOW;
  const uint16_t high_port = CardBase + REG_TRIAL_HIGH;
  const uint8_t mux = ChannelField(channel);
  SelectChannel(high_port, mux);
  uint16_t result = 0;
  for (uint16_t bit = kCodes / 2; bit != 0; bit >>= 1) {
    const uint16_t trial = result | bit;
    // Comparator 0: the input is not below the trial level, the bit stays.
    if (!CompareAt(low_port, high_port, mux, trial)) result = trial;
  }
  return result;
}

bool ComparatorAbove(uint8_t channel, uint16_t trial) {
  const uint16_t low_port = CardBase + REG_TRIAL_LOW;
  const uint16_t high_port = CardBase + REG_TRIAL_HIGH;
  const uint8_t mux = ChannelField(channel);
  SelectChannel(high_port, mux);
  return CompareAt(low_port, high_port, mux, trial);
}

}  // namespace card
