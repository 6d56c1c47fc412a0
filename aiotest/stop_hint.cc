/*
 * Draws and erases the hint at column 50, row 8, which both functions must share.
 */
#include "aiotest/stop_hint.h"

#include "platform/console.h"

namespace aiotest {

void ShowStopHint() {
  SetForeground(LIGHT_GREEN);
  MoveCursor(50, 8);
  WriteText("Ukonceni -> cokoli");
  SetForeground(LIGHT_GREY);
}

void ClearStopHint() {
  MoveCursor(50, 8);
  ClearToEol();
}

}  // namespace aiotest
