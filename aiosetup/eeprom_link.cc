#include "aiosetup/eeprom_link.h"

#include "platform/console.h"
#include "platform/end_deferral.h"
#include "platform/ports.h"

namespace aiosetup {

uint16_t ControlPort = 0;
uint16_t StatusPort = 0;

namespace {

constexpr uint16_t kControlOffset = 3;  // REG_DAC
constexpr uint16_t kStatusOffset = 1;   // REG_TRIAL_LOW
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

// DI to the bit, written, then clocked: three writes even when DI is unchanged.
void SendBit(bool bit) {
  SetDi(bit);
  WriteControl();
  EepromClockPulse();
}

void ClockPulses(int count) {
  for (int i = 0; i < count; ++i) EepromClockPulse();
}

// The i-th address bit (i = 1..6, A5 first) is bit 10 of the location shifted
// left by 4 + i in 16 bits, so bits 6..15 of the location never reach the line.
void SendAddress(uint16_t location) {
  for (int i = 1; i <= kAddressBits; ++i) {
    const uint16_t shifted = static_cast<uint16_t>(location << (4 + i));
    SendBit((shifted & 0x0400) != 0);
  }
}

// The i-th data bit (i = 1..8, D7 first) is bit 10 of the value shifted left
// by 2 and then by i.
void SendData(uint8_t value) {
  for (int i = 1; i <= kDataBits; ++i) {
    const uint16_t shifted = static_cast<uint16_t>((value << 2) << i);
    SendBit((shifted & 0x0400) != 0);
  }
}

// The memory stays selected for the self-timed cycle; DO is not polled.
void WriteCycleWait() {
  EepromSelect();
  SleepMs(kWriteCycleMs);
  EepromDeselect();
}

}  // namespace

void SelectCardPorts() {
  ControlPort = static_cast<uint16_t>(CardBase + kControlOffset);
  StatusPort = static_cast<uint16_t>(CardBase + kStatusOffset);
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

void EepromStartBit() {
  SetDi(true);
  WriteControl();
  EepromClockPulse();
  SetDi(false);  // not written: the next write sets DI itself
}

void EepromReadOpcode() {
  SetDi(true);
  WriteControl();
  EepromClockPulse();
  SetDi(false);
  WriteControl();
  EepromClockPulse();
}

void EepromWriteOpcode() {
  SetDi(false);
  WriteControl();
  EepromClockPulse();
  SetDi(true);
  WriteControl();
  EepromClockPulse();
  SetDi(false);  // not written: the first address bit sets DI itself
}

// Opcode 00, address 11xxxx.
void EepromWriteEnable() {
  EepromSelect();
  EepromStartBit();
  SetDi(false);
  WriteControl();
  ClockPulses(2);
  SetDi(true);
  WriteControl();
  ClockPulses(2);
  SetDi(false);
  WriteControl();
  ClockPulses(4);
  EepromDeselect();
}

// Opcode 00, address 00xxxx.
void EepromWriteDisable() {
  EepromSelect();
  EepromStartBit();
  SetDi(false);
  WriteControl();
  ClockPulses(8);
  EepromDeselect();
}

uint8_t EepromRead(uint16_t location) {
  EepromSelect();
  EepromStartBit();
  EepromReadOpcode();
  SendAddress(location);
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

void EepromWrite(uint16_t location, uint8_t value) {
  const platform::EndDeferral whole;
  EepromWriteEnable();
  EepromSelect();
  EepromStartBit();
  EepromWriteOpcode();
  SendAddress(location);
  SendData(value);
  EepromDeselect();  // starts the write cycle
  WriteCycleWait();
  EepromWriteDisable();
}

void EepromEraseAll() {
  const platform::EndDeferral whole;
  EepromWriteEnable();
  // ERAL: opcode 00, address 10xxxx.
  EepromSelect();
  EepromStartBit();
  SetDi(false);
  WriteControl();
  ClockPulses(2);
  SetDi(true);
  WriteControl();
  ClockPulses(1);
  SetDi(false);
  WriteControl();
  ClockPulses(5);
  EepromDeselect();  // starts the erase cycle
  WriteCycleWait();
  EepromWriteDisable();
}

void SendReload() {
  PortOut(ControlPort, RELOAD_CODE);
  SleepMs(kReloadMs);
}

}  // namespace aiosetup
