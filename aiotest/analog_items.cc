#include "aiotest/analog_items.h"

#include "aiotest/program_state.h"
#include "aiotest/stop_hint.h"
#include "card/card_registers.h"
#include "card/conversion_window.h"
#include "platform/console.h"

namespace aiotest {
namespace {

constexpr uint8_t kMicroSign = 230;

// The voltage of a code in the range UnipolarMode selects; code - 2048 is
// taken as a signed 16-bit value.
double CodeVolts(uint16_t code) {
  if (UnipolarMode) return code * VoltsPerCode;
  return static_cast<int16_t>(code - 2048) * VoltsPerCode;
}

// Shows one channel (1..16) every 20 ms until a key, which goes to MenuKey.
void MeasureChannel(uint8_t channel) {
  do {
    MoveCursor(10, 14);
    WriteText("Kanal:");
    WriteInt(channel, 3);
    NewLine();
    const uint16_t code = card::ConvertChannel(channel - 1);
    MoveCursor(25, 14);
    WriteText("N =");
    WriteInt(code, 5);
    WriteText("   Napeti =");
    WriteFixed(CodeVolts(code), 8, 3);
    WriteText(" V");
    ShowStopHint();
    SleepMs(20);
  } while (!KeyAvailable());
  MenuKey = ReadKey();
  ClearStopHint();
}

// The channel entry as typed; the caller takes only 0 to 16, so a number
// beyond them (257, 256) asks again rather than meaning another channel.
int32_t AskChannel() {
  MoveCursor(14, 12);
  WriteText("Zadej cislo kanalu 1..16 (0 - konec testu)");
  SetForeground(WHITE);
  SetBackground(BLUE);
  MoveCursor(56, 12);
  WriteText(" : ");
  MoveCursor(58, 12);
  const int32_t channel = ReadLineInt();
  SetForeground(LIGHT_GREY);
  SetBackground(BLACK);
  MoveCursor(56, 12);
  ClearToEol();
  return channel;
}

void SweepAllChannels() {
  uint8_t channel = 1;
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) {
      const uint16_t code = card::ConvertChannel(channel - 1);
      MoveCursor(20 * c + 1, 13 + r);
      WriteText("Kan. ");
      WriteInt(channel, 2);
      WriteText(" Zm. ");
      WriteFixed(CodeVolts(code), 6, 3);
      WriteChar('V');
      ++channel;
    }
  }
}

}  // namespace

void TestOneChannel() {
  int32_t channel;
  do {
    channel = AskChannel();
    if (channel >= 1 && channel <= 16) MeasureChannel(static_cast<uint8_t>(channel));
  } while (channel != 0);
  MoveCursor(1, 12);
  ClearToEol();
  MoveCursor(1, 14);
  ClearToEol();
}

void TestAllChannels() {
  do {
    SweepAllChannels();
    SleepMs(1);
    ShowStopHint();
  } while (!KeyAvailable());
  MenuKey = ReadKey();
  ClearStopHint();
  for (int row = 13; row <= 16; ++row) {
    MoveCursor(1, row);
    ClearToEol();
  }
}

void TestConversionTime() {
  SetForeground(LIGHT_GREEN);
  MoveCursor(50, 8);
  WriteText("Merim dobu prevodu..");
  SetForeground(LIGHT_GREY);
  // A window that the program spent partly stopped (Ctrl+Z) starts again.
  uint32_t counter = 0;
  for (uint32_t resumes = UINT32_MAX; resumes != ::Resumes();) {
    resumes = ::Resumes();
    counter = card::CountConversionsInWindow();
  }
  SetForeground(LIGHT_MAGENTA);
  MoveCursor(10, 22);
  WriteText("Doba jednoho prevodu je: ");
  WriteFixed(card::WindowMicroseconds / counter, 4, 0);
  WriteChar(kMicroSign);
  WriteText("sec");
  SetForeground(LIGHT_GREY);
}

}  // namespace aiotest
