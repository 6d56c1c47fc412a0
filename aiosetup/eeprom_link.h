// The serial link to the card's configuration EEPROM, a 93Cxx (Microwire)
// part of 64 locations of 8 bits. The program drives the memory's lines bit by
// bit: chip select, clock and data in are bits of the control byte written to
// CardBase+3 (always with bit 7, configuration select, set), data out is bit 1
// of the status byte read from CardBase+1. Every line change is one port
// write, every data sample one port read; the card counts the writes, so the
// exact byte sequence of each operation is its contract.
#pragma once

#include <cstdint>

#include "aiosetup/program_state.h"

namespace aiosetup {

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

// The waits, in milliseconds.
inline constexpr uint16_t kWriteCycleMs = 100;  // self-timed write or erase
inline constexpr uint16_t kReloadMs = 200;

// CardBase + 3 and CardBase + 1, set by SelectCardPorts.
extern uint16_t ControlPort;
extern uint16_t StatusPort;

// Takes the ports from CardBase. No port access; ControlShadow unchanged.
void SelectCardPorts();

// One READ instruction (45 writes, 8 reads); bits 5..0 of location are sent.
uint8_t EepromRead(uint16_t location);
// EWEN, WRITE of value, the 100 ms write cycle, EWDS (101 writes); bits 5..0
// of location are sent. Nothing is read back.
// A termination signal waits for the end of the whole sequence, as it does
// for EepromEraseAll (platform/end_deferral.h).
void EepromWrite(uint16_t location, uint8_t value);
// EWEN, ERAL, the 100 ms erase cycle, EWDS (72 writes): every location 0xFF.
void EepromEraseAll();
// Writes RELOAD_CODE and waits 200 ms; ControlShadow is left as it was, so the
// next write of any step takes the reload bit off the port again.
void SendReload();

// The bit-level steps. Each changes only CS, SK and DI in ControlShadow and
// writes the whole byte to ControlPort, except where noted.
void EepromClockPulse();  // SK up, SK down (2 writes)
void EepromSelect();      // CS up (1 write)
void EepromDeselect();    // CS down (1 write)
// DI up, one clock; then DI cleared in ControlShadow only: the next write sets
// DI explicitly (3 writes).
void EepromStartBit();
void EepromReadOpcode();  // bits 1, 0 (6 writes)
// Bits 0, 1; then DI cleared in ControlShadow only (6 writes).
void EepromWriteOpcode();
void EepromWriteEnable();   // EWEN (24 writes)
void EepromWriteDisable();  // EWDS (22 writes)

}  // namespace aiosetup
