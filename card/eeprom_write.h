// The programming half of the configuration memory's link: write enable and
// disable, WRITE and ERAL, each with its self-timed cycle, built on the
// reading half's steps (card/eeprom_read.h). Only the setup program links
// it; a program that must never change a card's memory links the reading
// half alone.
#pragma once

#include <cstdint>

#include "card/eeprom_read.h"

namespace card {

// The self-timed write or erase cycle's wait, in milliseconds.
inline constexpr uint16_t kWriteCycleMs = 100;

// EWEN, WRITE of value, the 100 ms write cycle, EWDS (101 writes); bits 5..0
// of location are sent. Nothing is read back.
// A termination signal waits for the end of the whole sequence, as it does
// for EepromEraseAll (platform/end_deferral.h).
void EepromWrite(uint16_t location, uint8_t value);
// EWEN, ERAL, the 100 ms erase cycle, EWDS (72 writes): every location 0xFF.
void EepromEraseAll();

// Bits 0, 1; then DI cleared in ControlShadow only (6 writes).
void EepromWriteOpcode();
void EepromWriteEnable();   // EWEN (24 writes)
void EepromWriteDisable();  // EWDS (22 writes)

}  // namespace card
