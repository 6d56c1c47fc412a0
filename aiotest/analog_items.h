// Menu items "1", "2" and "3": one channel shown continuously as code and
// volts, all sixteen channels in a grid, and the time of one conversion.
#pragma once

#include <cstdint>

namespace aiotest {

// Volts per code in both ranges: 5 V / 4096 to three significant digits;
// the shown voltages follow this figure, not the exact one.
inline constexpr double VoltsPerCode = 0.00122;

// Asks for a channel 1..16 and measures it every 20 ms until a key; asks
// again until 0. Each stop key goes to MenuKey.
void TestOneChannel();
// Measures all sixteen channels into a 4 x 4 grid until a key (to MenuKey).
void TestAllChannels();
// Counts conversions of channel 1 over 18 timer ticks
// (card/conversion_window.h) and shows the time of one conversion in
// microseconds.
void TestConversionTime();

}  // namespace aiotest
