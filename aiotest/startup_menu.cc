#include "aiotest/startup_menu.h"

#include "aiotest/analog_items.h"
#include "aiotest/output_items.h"
#include "aiotest/program_state.h"
#include "build_settings.h"
#include "card/card_addresses.h"
#include "card/card_registers.h"
#include "platform/console.h"

namespace aiotest {

namespace {

struct MenuEntry {
  int digit;
  int key_x;
  int text_x;
  int y;
  const char* text;
};
constexpr MenuEntry kMenuEntries[] = {
    {0, 32, 34, 5, "Konec testu"},       {1, 12, 14, 6, "Test zvoleneho kanalu"},
    {2, 12, 14, 7, "Test vsech kanalu"}, {3, 12, 14, 8, "Test MPX & doby prevodu"},
    {4, 12, 14, 9, "Test I/O linek"},    {5, 12, 14, 10, "Reset"},
    {6, 12, 14, 11, "D/A data"},
};

// The seven menu items; "0" (end) and "5" (reset) are the loop's own.
struct MenuItem {
  uint8_t key;
  void (*run)();
};
constexpr MenuItem kMenuItems[] = {
    {'1', TestOneChannel}, {'2', TestAllChannels}, {'3', TestConversionTime}, {'4', TestIoLines},
    {'6', EnterDacData},   {'7', RampDac},         {'8', RampTrialCode},
};

// The key that waiting until KeyAvailable holds and then ReadKey would
// give: a blocking read takes the same key without waking while none comes.
uint8_t WaitKey() {
  return ReadKey();
}

void DrawBanner() {
  SetForeground(LIGHT_GREEN);
  SetBackground(BLACK);
  MoveCursor(4, 1);
  WriteText(kAiotestMakerNotice);
  WriteText("  ");
  WriteText(kBannerVersion);
  SetForeground(LIGHT_GREY);
  MoveCursor(4, 2);
  WriteText("TEST VELTRIX - 12 bit/16 channel A/D + 12 bit D/A + DIGITAL I/O");
}

// Shows the address list, takes a key "0".."7" and erases the list again.
int AskCardIndex() {
  MoveCursor(50, 5);
  WriteText("Adresa karty 0..7 : ");
  NewLine();
  for (int k = 0; k < card::kCardCount; ++k) {
    MoveCursor(50, 6 + k);
    WriteText(card::kCardLabels[k]);
    WriteText("   ");
    WriteInt(k, 0);
  }
  MoveCursor(71, 5);
  do {
    MenuKey = WaitKey();
  } while (MenuKey < '0' || MenuKey > '7');
  WriteChar(MenuKey);
  for (int row = 6; row <= 13; ++row) {
    MoveCursor(50, row);
    ClearToEol();
  }
  return MenuKey - '0';
}

void ShowCard(int index) {
  SetForeground(LIGHT_GREEN);
  MoveCursor(50, 5);
  WriteText("Adresa karty: ");
  ClearToEol();
  SetForeground(WHITE);
  WriteText(card::kCardLabels[index]);
}

void AskPolarity() {
  SetForeground(LIGHT_GREY);
  SetBackground(BLACK);
  MoveCursor(39, 3);
  WriteText("Polarita : ");
  MoveCursor(50, 3);
  SetForeground(LIGHT_GREEN);
  WriteText("U        B");
  MoveCursor(51, 3);
  SetForeground(LIGHT_GREY);
  WriteText("nipolar/");
  MoveCursor(60, 3);
  SetForeground(LIGHT_GREY);
  WriteText("ipolar : ");
  ClearToEol();
  do {
    MenuKey = ReadKey();
  } while (MenuKey != 'u' && MenuKey != 'U' && MenuKey != 'b' && MenuKey != 'B');
  UnipolarMode = MenuKey == 'u' || MenuKey == 'U';
  // The echo is wiped at once by the lasting word below.
  SetForeground(LIGHT_GREEN);
  WriteChar(UnipolarMode ? 'U' : 'B');
  MoveCursor(50, 3);
  ClearToEol();
  WriteText(UnipolarMode ? "Unipolarni" : "Bipolarni");
}

void DrawMenu() {
  MoveCursor(10, 5);
  WriteText("Vyber funkci:");
  for (const MenuEntry& entry : kMenuEntries) {
    SetForeground(WHITE);
    SetBackground(BLUE);
    MoveCursor(entry.key_x, entry.y);
    WriteInt(entry.digit, 0);
    SetForeground(WHITE);
    SetBackground(BLACK);
    MoveCursor(entry.text_x, entry.y);
    WriteText(entry.text);
    NewLine();
  }
  SetForeground(WHITE);
  SetBackground(BLUE);
  MoveCursor(24, 5);
  WriteText(" : ");
}

// Takes keys until one is "0".."8", echoed at the prompt; then wipes the prompt.
void TakeMenuKey() {
  bool taken;
  do {
    MoveCursor(26, 5);
    MenuKey = WaitKey();
    taken = MenuKey >= '0' && MenuKey <= '8';
    if (taken) WriteChar(MenuKey);
    MoveCursor(26, 5);
  } while (!taken);
  SetForeground(LIGHT_GREY);
  SetBackground(BLACK);
  MoveCursor(24, 5);
  WriteText("   ");
}

void RunMenuItem(uint8_t key) {
  for (const MenuItem& item : kMenuItems) {
    if (item.key == key) {
      item.run();
      return;
    }
  }
}

// Clears the screen, draws the banner, takes the card address and the input
// polarity, selects the card and sets its digital outputs to 0.
void RunStartupDialog() {
  ClearScreen();
  DrawBanner();
  const int index = AskCardIndex();
  card::SelectCard(card::kCardAddresses[index]);
  card::WriteDigital(0);
  ShowCard(index);
  AskPolarity();
  SetForeground(LIGHT_GREY);
  SetBackground(BLACK);
}

}  // namespace

int Main() {
  RunStartupDialog();
  for (;;) {
    DrawMenu();
    TakeMenuKey();
    if (MenuKey == '5') {
      RunStartupDialog();
      continue;
    }
    RunMenuItem(MenuKey);
    if (MenuKey == '0') {
      ClearScreen();
      return 0;
    }
  }
}

}  // namespace aiotest
