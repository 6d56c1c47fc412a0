#include "aiotest/output_tests.h"

#include <cstdint>

#include "aiotest/card_registers.h"
#include "aiotest/startup_menu.h"
#include "platform/console.h"
#include "platform/ports.h"

namespace aiotest {
namespace {

constexpr uint16_t kCodeCount = 4096;

}  // namespace

void IoLinesPass(uint8_t& count) {
  WriteDigital(count);
  const uint8_t read_back = ReadDigital();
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
  MoveCursor(50, 8);
  WriteText("Ukonceni -> cokoli");
  uint8_t count = 0;
  SetForeground(LIGHT_BLUE);
  do {
    IoLinesPass(count);
  } while (!KeyAvailable());
  MenuKey = ReadKey();
  MoveCursor(50, 7);
  ClearToEol();
  MoveCursor(50, 8);
  ClearToEol();
  SetForeground(LIGHT_GREY);
}

void EnterDacData() {
  uint16_t code;
  do {
    MoveCursor(24, 11);
    WriteText(" N = ");
    ClearToEol();
    // Taken as unsigned 16 bits, so a negative entry is refused like 4096.
    code = static_cast<uint16_t>(ReadLineInt());
  } while (code >= kCodeCount);
  WriteDac(code);
}

void RampDac() {
  // A key is looked at only between whole passes, so the ramp always ends
  // on 4095.
  do {
    for (uint16_t code = 0; code < kCodeCount; ++code) WriteDac(code);
  } while (!KeyAvailable());
}

void RampTrialCode() {
  const uint16_t low_port = CardBase + REG_TRIAL_LOW;
  const uint16_t high_port = CardBase + REG_TRIAL_HIGH;
  do {
    // Low half first; the multiplexer field of the high register stays 0.
    for (uint16_t code = 0; code < kCodeCount; ++code) {
      PortOut(low_port, code & 0xFF);
      PortOut(high_port, code >> 8);
    }
  } while (!KeyAvailable());
}

}  // namespace aiotest
