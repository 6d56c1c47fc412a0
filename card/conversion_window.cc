#include "card/conversion_window.h"

#include "card/card_registers.h"
#include "platform/ports.h"

namespace card {
namespace {

// The window runs from the first tick edge to the edge 18 ticks later.
constexpr uint16_t kWindowEndTicks = 19;

}  // namespace

uint32_t CountConversionsInWindow() {
  // 32 bits: a fast bus cannot wrap it within the window.
  uint32_t counter = 0;
  const uint16_t start = TickCount();
  while (TickCount() == start) {
  }
  // Ends once 19 ticks have passed since start, counted modulo 65536, so a
  // count that jumps over the target cannot hold the loop; a jump back
  // before start reads as a huge distance and ends the window at once.
  do {
    ConvertChannel(0);
    ++counter;
  } while (static_cast<uint16_t>(TickCount() - start) < kWindowEndTicks);
  return counter;
}

}  // namespace card
