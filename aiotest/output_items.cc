#include "aiotest/output_items.h"

#include <cstdint>

#include "aiotest/program_state.h"
#include "aiotest/stop_hint.h"
#include "card/card_registers.h"
#include "platform/console.h"

namespace aiotest {

void IoLinesPass(uint8_t& count) {
  card::WriteDigital(count);
  const uint8_t read_back = card::ReadDigital();
  MoveCursor(10, 18);
  WriteText("Testovani HW Output/Input linek ");
  WriteInt(count, 3);
  WriteText(" / ");
  WriteInt(read_back, 3);
  WriteText("   ");
  ++count;
}

void TestIoLines() {
  SetForeground(LIGHT_GREEN);
  MoveCursor(50, 7);
  WriteText("Zapis + cteni I/O..");
  ShowStopHint();
  uint8_t count = 0;
  SetForeground(LIGHT_BLUE);
  do {
    IoLinesPass(count);
  } while (!KeyAvailable());
  MenuKey = ReadKey();
  MoveCursor(50, 7);
  ClearToEol();
  ClearStopHint();
  SetForeground(LIGHT_GREY);
}

void EnterDacData() {
  int32_t code;
  do {
    MoveCursor(24, 11);
    WriteText(" N = ");
    ClearToEol();
    // Compared as typed: 65536 is refused like 4096, never taken as its low bits.
    code = ReadLineInt();
  } while (code < 0 || code >= card::kCodes);
  card::WriteDac(static_cast<uint16_t>(code));
}

void RampDac() {
  // A key is looked at only between whole passes, so the ramp always ends
  // on 4095.
  do {
    for (uint16_t code = 0; code < card::kCodes; ++code) card::WriteDac(code);
  } while (!KeyAvailable());
}

void RampTrialCode() {
  do {
    for (uint16_t code = 0; code < card::kCodes; ++code) card::WriteTrialCode(code);
  } while (!KeyAvailable());
}

}  // namespace aiotest
