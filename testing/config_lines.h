// Drives a card's configuration memory lines through its REG_DAC port, one
// port write per line change as a 93Cxx part expects them, for tests that
// need the memory to act (read, write a location) without the setup program.
#pragma once

#include <cstdint>

#include "platform/ports.h"
#include "platform/virtual_clock.h"
#include "sim/model/veltrix_card_registers.h"

namespace test_support {

class TestConfigLines {
 public:
  TestConfigLines(platform::Ports& ports, uint16_t base) : ports_(ports), base_(base) {}

  // Start bit, then the bits of code from bit count-1 down; CS stays high.
  void Send(uint32_t code, int count) {
    Put(kCs);
    SendBit(true);
    for (int i = count - 1; i >= 0; --i) SendBit((code >> i) & 1);
  }
  uint8_t ReadByte() {
    uint8_t value = 0;
    for (int i = 0; i < 8; ++i) {
      Put(kCs | kSk);
      Put(kCs);
      value = static_cast<uint8_t>(value << 1 | (DataOut() ? 1 : 0));
    }
    return value;
  }
  void Select() { Put(kCs); }
  void Deselect() { Put(0); }
  bool DataOut() { return ports_.In(base_ + sim::card::kRegTrialLow) & sim::card::kDataOutBit; }

  uint8_t Read(uint8_t location) {
    Send(0b10u << 6 | location, 8);
    const uint8_t value = ReadByte();
    Deselect();
    return value;
  }
  // EWEN, WRITE, the self-timed cycle (the bench's clock moved past it),
  // EWDS.
  void Write(uint8_t location, uint8_t value, platform::VirtualClock& clock) {
    Send(0b0011'0000, 8);
    Deselect();
    Send((0b01u << 6 | location) << 8 | value, 16);
    Deselect();
    clock.Advance(kWriteCycleNs);
    Send(0, 8);
    Deselect();
  }
  void Reload() {
    ports_.Out(base_ + sim::card::kRegDac, sim::card::kConfigSelect | sim::card::kReload);
  }

 private:
  static constexpr uint64_t kWriteCycleNs = 10'000'000;
  static constexpr uint8_t kCs = sim::card::kLineCs, kSk = sim::card::kLineSk,
                           kDi = sim::card::kLineDi;
  void SendBit(bool bit) {
    const uint8_t di = bit ? kDi : 0;
    Put(kCs | di);
    Put(kCs | kSk | di);
    Put(kCs | di);
  }
  void Put(uint8_t lines) {
    ports_.Out(base_ + sim::card::kRegDac, sim::card::kConfigSelect | lines);
  }

  platform::Ports& ports_;
  uint16_t base_;
};

}  // namespace test_support
