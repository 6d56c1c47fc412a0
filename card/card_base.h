// The card every card operation acts on: its I/O base port. Each program
// sets it before it reaches the card (the test program's start-up, the setup
// program's scan and dialog before each memory operation, the check at its
// start); every operation derives its ports from the value in force then.
#pragma once

#include <cstdint>

namespace card {

extern uint16_t CardBase;

}  // namespace card
