// The test program's program-wide state, shared by the start-up dialog, the
// menu loop and the menu items: which input range, which key. The card is
// card::CardBase (card/card_base.h).
#pragma once

#include <cstdint>

namespace aiotest {

// True for the 0..5 V input range, false for -2.5..+2.5 V (code 2048 at 0 V).
extern bool UnipolarMode;
// The last key taken by the start-up dialog, the menu or an item's stop key;
// the menu ends the program when it holds '0' after an item.
extern uint8_t MenuKey;

}  // namespace aiotest
