#include "card/eeprom_write.h"

#include <initializer_list>

#include "platform/console.h"
#include "platform/end_deferral.h"

namespace card {
namespace {

constexpr int kDataBits = 8;

struct BitRun {
  bool level;
  int clocks;
};

// An instruction whose bits after the start bit are runs alone (EWEN, EWDS,
// ERAL: the opcode 00 and an address that selects the instruction).
void SendRunsInstruction(std::initializer_list<BitRun> runs) {
  EepromSelect();
  EepromStartBit();
  for (const BitRun& run : runs) EepromBitRun(run.level, run.clocks);
  EepromDeselect();
}

// The i-th data bit (i = 1..8, D7 first) is bit 10 of the value shifted left
// by 2 and then by i.
void SendData(uint8_t value) {
  for (int i = 1; i <= kDataBits; ++i) {
    const uint16_t shifted = static_cast<uint16_t>((value << 2) << i);
    EepromBitRun((shifted & 0x0400) != 0, 1);
  }
}

// The memory stays selected for the self-timed cycle; DO is not polled.
void WriteCycleWait() {
  EepromSelect();
  SleepMs(kWriteCycleMs);
  EepromDeselect();
}

}  // namespace

void EepromWriteOpcode() {
  EepromBitRun(false, 1);
  EepromBitRun(true, 1);
  // Not written: the first address bit sets DI itself.
  ControlShadow &= static_cast<uint8_t>(~EEPROM_DI);
}

// Opcode 00, address 11xxxx.
void EepromWriteEnable() {
  SendRunsInstruction({{false, 2}, {true, 2}, {false, 4}});
}

// Opcode 00, address 00xxxx.
void EepromWriteDisable() {
  SendRunsInstruction({{false, 8}});
}

void EepromWrite(uint16_t location, uint8_t value) {
  const platform::EndDeferral whole;
  EepromWriteEnable();
  EepromSelect();
  EepromStartBit();
  EepromWriteOpcode();
  EepromSendAddress(location);
  SendData(value);
  EepromDeselect();  // starts the write cycle
  WriteCycleWait();
  EepromWriteDisable();
}

void EepromEraseAll() {
  const platform::EndDeferral whole;
  EepromWriteEnable();
  // ERAL: opcode 00, address 10xxxx. Dropping CS starts the erase cycle.
  SendRunsInstruction({{false, 2}, {true, 1}, {false, 5}});
  WriteCycleWait();
  EepromWriteDisable();
}

}  // namespace card
