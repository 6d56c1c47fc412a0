// The setup program's program-wide state: the card the EEPROM link acts on,
// the control byte last composed for it, and the dialog's addresses and
// entries.
#pragma once

#include <cstdint>

namespace aiosetup {

// The card the EEPROM operations act on, set before each of them (the scan
// walks it over the sixteen slots).
extern uint16_t CardBase;
// The control byte as last composed. It belongs to no card: the dialog sets it
// to 0x80 at the start of every pass, and between operations it holds 0x80,
// or 0x84 after a read of an odd location.
extern uint8_t ControlShadow;
// The address the card is written through first: the old key's slot, or
// ERASED_ADDRESS after an erase.
extern uint16_t OldAddress;
// The new key's slot address.
extern uint16_t NewAddress;
// The number typed at the current prompt.
extern int16_t Key;
// The reply to the repeat question.
extern uint8_t Answer;

}  // namespace aiosetup
