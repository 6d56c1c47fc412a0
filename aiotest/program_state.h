// The test program's program-wide state, shared by the start-up dialog, the
// menu loop and the menu items: which card, which input range, which key.
#pragma once

#include <cstdint>

namespace aiotest {

// The card's base port, recorded by SelectCard at every start-up; every
// register operation derives its ports from it.
extern uint16_t CardBase;
// True for the 0..5 V input range, false for -2.5..+2.5 V (code 2048 at 0 V).
extern bool UnipolarMode;
// The last key taken by the start-up dialog, the menu or an item's stop key;
// the menu ends the program when it holds '0' after an item.
extern uint8_t MenuKey;

}  // namespace aiotest
