// Entry and control flow of aiotest: the start-up dialog (banner, card
// address, polarity) and the main menu loop that dispatches one digit key to
// one test. Holds the program-wide state the tests share.
#pragma once

#include <cstdint>

namespace aiotest {

// True for the 0..5 V input range, false for -2.5..+2.5 V (code 2048 at 0 V).
extern bool UnipolarMode;
// The last key taken by the start-up dialog, the menu or a test's stop key;
// the menu ends the program when it holds '0' after an item.
extern uint8_t MenuKey;

// Runs the whole program (start-up dialog, then the menu loop) on the
// installed console and ports; returns the exit status, 0.
int Main();

}  // namespace aiotest
