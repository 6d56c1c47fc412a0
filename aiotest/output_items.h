// Menu items "4", "6", "7" and "8": the digital lines written with a running
// count and read back, the D/A output set to a typed code, and two ramps over
// all 4096 codes (D/A output, comparison D/A).
#pragma once

#include <cstdint>

namespace aiotest {

// Writes a running count to the digital outputs and shows what the inputs
// read back, until a key (taken into MenuKey).
void TestIoLines();
// One pass of that loop: count out, read back, row 18 drawn, count raised.
void IoLinesPass(uint8_t& count);
// Asks for a code 0..4095 and sets the D/A output to it.
void EnterDacData();
// Ramps the D/A output over 0..4095 until a key, which stays queued.
void RampDac();
// Ramps the comparison D/A's trial code over 0..4095 until a key, which
// stays queued.
void RampTrialCode();

}  // namespace aiotest
