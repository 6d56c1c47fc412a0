#include "card/eeprom_read.h"

#include "card/card_registers.h"
#include "platform/console.h"
#include "platform/ports.h"

namespace card {

uint8_t ControlShadow = CONFIG_SELECT;
uint16_t ControlPort = 0;
uint16_t StatusPort = 0;

namespace {

constexpr int kAddressBits = 6;
constexpr int kDataBits = 8;

void WriteControl() {
  PortOut(ControlPort, ControlShadow);
}

void SetDi(bool level) {
  if (level) {
    ControlShadow |= EEPROM_DI;
  } else {
    ControlShadow &= static_cast<uint8_t>(~EEPROM_DI);
  }
}

}  // namespace

void SelectCardPorts() {
  ControlPort = static_cast<uint16_t>(CardBase + REG_DAC);
  StatusPort = static_cast<uint16_t>(CardBase + REG_TRIAL_LOW);
}

void EepromClockPulse() {
  ControlShadow |= EEPROM_SK;
  WriteControl();
  ControlShadow &= static_cast<uint8_t>(~EEPROM_SK);
  WriteControl();
}

void EepromSelect() {
  ControlShadow |= EEPROM_CS;
  WriteControl();
}

void EepromDeselect() {
  ControlShadow &= static_cast<uint8_t>(~EEPROM_CS);
  WriteControl();
}

void EepromBitRun(bool level, int clocks) {
  SetDi(level);
  WriteControl();
  for (int i = 0; i < clocks; ++i) EepromClockPulse();
}

void EepromStartBit() {
  EepromBitRun(true, 1);
  SetDi(false);  // not written: the next write sets DI itself
}

void EepromReadOpcode() {
  EepromBitRun(true, 1);
  EepromBitRun(false, 1);
}

// The i-th address bit (i = 1..6, A5 first) is bit 10 of the location shifted
// left by 4 + i in 16 bits, so bits 6..15 of the location never reach the line.
void EepromSendAddress(uint16_t location) {
  for (int i = 1; i <= kAddressBits; ++i) {
    const uint16_t shifted = static_cast<uint16_t>(location << (4 + i));
    EepromBitRun((shifted & 0x0400) != 0, 1);
  }
}

uint8_t EepromRead(uint16_t location) {
  EepromSelect();
  EepromStartBit();
  EepromReadOpcode();
  EepromSendAddress(location);
  // The memory's leading zero comes with the last address clock and is never
  // sampled; each sample follows the fall of the next clock. The bits gather
  // in the upper byte of a 16-bit word, D7 in bit 15.
  uint16_t word = 0;
  for (int i = 0; i < kDataBits; ++i) {
    EepromClockPulse();
    if ((PortIn(StatusPort) & EEPROM_DO) != 0) word |= static_cast<uint16_t>(0x8000 >> i);
  }
  EepromDeselect();
  return static_cast<uint8_t>(word >> 8);
}

void SendReload() {
  PortOut(ControlPort, RELOAD_CODE);
  SleepMs(kReloadMs);
}

}  // namespace card
