// The hint "Ukonceni -> cokoli" (any key stops) that the measuring items 1, 2
// and 4 show on row 8 from column 50 while they run.
#pragma once

namespace aiotest {

// Draws the hint in light green and leaves the foreground light grey.
void ShowStopHint();
// Clears row 8 from column 50.
void ClearStopHint();

}  // namespace aiotest
