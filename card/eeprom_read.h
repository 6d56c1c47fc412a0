// The reading half of the serial link to the card's configuration memory, a
// 93Cxx (Microwire) part of 64 locations of 8 bits: the lines, the control
// byte's program-wide copy, the bit-level steps, the READ instruction and the
// reload. The programming half (card/eeprom_write.h) is built on these
// steps; nothing here writes or erases the memory.
//
// The program drives the memory's lines bit by bit: chip select, clock and
// data in are bits of the control byte written to CardBase + REG_DAC (always
// with bit 7, configuration select, set), data out is bit 1 of the status
// byte read from CardBase + REG_TRIAL_LOW. Every line change is one port
// write, every data sample one port read; the card counts the writes, so the
// exact byte sequence of each operation is its contract.
#pragma once

#include <cstdint>

namespace card {

// Control byte bits (written to ControlPort).
inline constexpr uint8_t EEPROM_CS = 0x01;      // chip select, 1 = selected
inline constexpr uint8_t EEPROM_SK = 0x02;      // serial clock, 0 at rest
inline constexpr uint8_t EEPROM_DI = 0x04;      // data into the memory
inline constexpr uint8_t CONFIG_RELOAD = 0x08;  // take the address from location 0
inline constexpr uint8_t CONFIG_SELECT = 0x80;  // the register carries the lines
// Status byte bit (read from StatusPort): data out of the memory.
inline constexpr uint8_t EEPROM_DO = 0x02;
// The byte that makes the card take its address from location 0.
inline constexpr uint8_t RELOAD_CODE = CONFIG_SELECT | CONFIG_RELOAD;

// The reload's wait, in milliseconds.
inline constexpr uint16_t kReloadMs = 200;

// The control byte as last composed. It belongs to no card: a program sets
// it to CONFIG_SELECT before it starts on the memory, and between
// operations it holds 0x80, or 0x84 after a read of an odd location.
extern uint8_t ControlShadow;
// CardBase + REG_DAC and CardBase + REG_TRIAL_LOW, set by SelectCardPorts.
extern uint16_t ControlPort;
extern uint16_t StatusPort;

// Takes the ports from CardBase. No port access; ControlShadow unchanged.
void SelectCardPorts();

// One READ instruction (45 writes, 8 reads); bits 5..0 of location are sent.
uint8_t EepromRead(uint16_t location);
// Writes RELOAD_CODE and waits 200 ms; ControlShadow is left as it was, so the
// next write of any step takes the reload bit off the port again.
void SendReload();

// The bit-level steps. Each changes only CS, SK and DI in ControlShadow and
// writes the whole byte to ControlPort, except where noted.
void EepromClockPulse();  // SK up, SK down (2 writes)
void EepromSelect();      // CS up (1 write)
void EepromDeselect();    // CS down (1 write)
// A run of equal bits, the one form every instruction's bits take: DI to
// level, one write, then clocks clock pulses (1 + 2 * clocks writes, also
// when DI already had the level).
void EepromBitRun(bool level, int clocks);
// DI up, one clock; then DI cleared in ControlShadow only: the next write sets
// DI explicitly (3 writes).
void EepromStartBit();
void EepromReadOpcode();  // bits 1, 0 (6 writes)
// Address bits 5..0 of location, A5 first, one bit run each (18 writes).
void EepromSendAddress(uint16_t location);

}  // namespace card
