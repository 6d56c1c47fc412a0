// The setup program's program-wide state: the dialog's addresses and
// entries. The card the memory link acts on and the control byte last
// composed for it are card::CardBase and card::ControlShadow
// (card/card_base.h, card/eeprom_read.h).
#pragma once

#include <cstdint>

namespace aiosetup {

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
