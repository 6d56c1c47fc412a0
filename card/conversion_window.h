// The conversion-time window: conversions of input 1 (channel 0) counted over
// 18 ticks of the timer, taken as 0.99 s, so the window's length over the
// count is the time of one conversion. The test program shows that time;
// the check judges it against kConversionAccesses bus cycles.
#pragma once

#include <cstdint>

namespace card {

// The window's length as the programs take it, in microseconds.
inline constexpr double WindowMicroseconds = 990000;

// The conversions of channel 0 that fit into the window: from a tick edge
// until 19 ticks after the tick seen before it (at least one). No output.
uint32_t CountConversionsInWindow();

}  // namespace card
