#include "aiosetup/setup_dialog.h"

#include "aiosetup/address_scan.h"
#include "card/card_addresses.h"
#include "card/card_base.h"
#include "card/eeprom_write.h"
#include "platform/console.h"

namespace aiosetup {

namespace {

constexpr uint8_t kPassControlByte = card::CONFIG_SELECT;
constexpr uint16_t kAfterWriteMs = 20;
constexpr uint16_t kAfterCheckMs = 10;
constexpr uint16_t kAfterEraseMs = 100;

constexpr int kPromptX = 46;
constexpr int kLabelX = 69;
constexpr int kEntryX = 70;
constexpr int kKeyRow = 4;
constexpr int kFirstListRow = 5;
constexpr int kListClearX = 40;
// Key after an entry that no prompt takes.
constexpr int16_t kRefusedKey = -1;

void DrawBanner() {
  ClearScreen();
  SetForeground(LIGHT_GREEN);
  SetBackground(BLACK);
  MoveCursor(4, 1);
  WriteText(kAiosetupMakerNotice);
  WriteText("  ");
  WriteText(kBannerVersion);
  SetForeground(LIGHT_GREY);
  MoveCursor(4, 2);
  WriteText("SETUP VELTRIX -  chip ZORNAC");
}

void WriteKeyPrompt() {
  MoveCursor(kPromptX, kKeyRow);
  WriteText("KEY (0..15), 16 exit : ");
  NewLine();
}

// Clears the entry field and reads the next number into Key. A number no
// prompt takes (neither 0 to EXIT_KEY nor ERASE_KEY) becomes kRefusedKey
// whole, so 65536 + ERASE_KEY can never be taken for ERASE_KEY.
void ReadKeyEntry() {
  MoveCursor(kEntryX, kKeyRow);
  ClearToEol();
  SetForeground(WHITE);
  const int32_t entry = ReadLineInt();
  const bool offered = (entry >= 0 && entry <= EXIT_KEY) || entry == ERASE_KEY;
  Key = offered ? static_cast<int16_t>(entry) : kRefusedKey;
}

bool IsSlotKey() {
  return Key >= 0 && Key < card::kSlotCount;
}

// The header, the map and the old-key prompt of one pass.
void StartPass() {
  MoveCursor(kPromptX, 3);
  ClearToEol();
  card::ControlShadow = kPassControlByte;
  SetForeground(LIGHT_GREY);
  MoveCursor(2, 4);
  WriteText("KEY -- ADRESS MAP ---  --- S/N --- ");
  NewLine();
  ScanAddressMap();
  SetForeground(WHITE);
  MoveCursor(kPromptX, 2);
  WriteText("SET OLD CARD ADRESS  : ");
  NewLine();
  WriteKeyPrompt();
}

// False when the operator leaves with EXIT_KEY. Nothing else but a slot key
// is taken here, the erase key included.
bool TakeOldKey() {
  for (;;) {
    ReadKeyEntry();
    if (Key == EXIT_KEY) return false;
    if (IsSlotKey()) break;
  }
  OldAddress = card::AddressSlots[Key].address;
  MoveCursor(kLabelX, 2);
  WriteText(card::AddressSlots[Key].label);
  return true;
}

void ShowAddressList() {
  MoveCursor(kPromptX, 3);
  WriteText("SET NEW CARD ADRESS  : ");
  NewLine();
  WriteKeyPrompt();
  for (int n = 0; n < card::kSlotCount; ++n) {
    MoveCursor(kPromptX, n + kFirstListRow);
    WriteText(card::AddressSlots[n].label);
    WriteText("   ");
    WriteInt(n, 0);
  }
}

void SelectCardAt(uint16_t address) {
  card::CardBase = address;
  card::SelectCardPorts();
}

// Erases the card at OldAddress; it then answers at ERASED_ADDRESS.
void EraseCard() {
  SelectCardAt(OldAddress);
  card::EepromEraseAll();
  card::SendReload();
  SleepMs(kAfterEraseMs);
  ScanAddressMap();
  OldAddress = ERASED_ADDRESS;
}

// False when the operator leaves with EXIT_KEY.
bool TakeNewKey() {
  for (;;) {
    ReadKeyEntry();
    if (Key == ERASE_KEY) {
      EraseCard();
      continue;
    }
    if (Key == EXIT_KEY) return false;
    if (IsSlotKey()) break;
  }
  MoveCursor(kLabelX, 3);
  WriteText(card::AddressSlots[Key].label);
  SetForeground(LIGHT_GREY);
  for (int row = kFirstListRow; row < kFirstListRow + card::kSlotCount; ++row) {
    MoveCursor(kListClearX, row);
    ClearToEol();
  }
  NewAddress = card::AddressSlots[Key].address;
  SetForeground(LIGHT_GREEN);
  return true;
}

void WriteNewCode() {
  card::EepromWrite(card::kAddressLocation, card::AddressCode(NewAddress));
  SleepMs(kAfterWriteMs);
}

// The write through OldAddress, checked there before any reload. True when it
// read back and the program has finished its screen.
bool WriteAndCheck() {
  SelectCardAt(OldAddress);
  WriteNewCode();
  if (card::EepromRead(card::kAddressLocation) != card::AddressCode(NewAddress)) return false;
  card::SendReload();
  MoveCursor(2, 21);
  WriteText("ADDRESS SET O.K. on ");
  WriteText(card::AddressSlots[Key].label);
  ScanAddressMap();
  MoveCursor(1, 24);
  return true;
}

// The write and reload through a fixed address, checked at NewAddress.
bool RecoverThrough(uint16_t address) {
  SelectCardAt(address);
  WriteNewCode();
  card::SendReload();
  SelectCardAt(NewAddress);
  const uint8_t stored = card::EepromRead(card::kAddressLocation);
  SleepMs(kAfterCheckMs);
  return stored == card::AddressCode(NewAddress);
}

// True when one of the two recovery attempts read back; the map is redrawn.
bool Recover() {
  if (RecoverThrough(ERASED_ADDRESS)) {
    ScanAddressMap();
    return true;
  }
  if (RecoverThrough(card::JUMPER_ADDRESS)) {
    ScanAddressMap();
    MoveCursor(2, 24);
    ClearToEol();
    ScanAddressMap();
    return true;
  }
  return false;
}

// The failure messages; false when the operator answers "n" or "N".
bool AskRepeat() {
  ScanAddressMap();
  MoveCursor(kPromptX, 4);
  WriteText("EEPROM write ERROR !!!");
  ClearToEol();
  MoveCursor(kPromptX, 5);
  WriteText("new adress NOT accept !!!");
  ClearToEol();
  MoveCursor(kPromptX, 6);
  WriteText("repeat, Y/N ");
  Answer = ReadKey();
  if (Answer == 'n' || Answer == 'N') {
    MoveCursor(10, 24);
    return false;
  }
  return true;
}

int EndByExitKey() {
  ClearScreen();
  return 0;
}

}  // namespace

int Main() {
  DrawBanner();
  for (;;) {
    StartPass();
    if (!TakeOldKey()) return EndByExitKey();
    ShowAddressList();
    if (!TakeNewKey()) return EndByExitKey();
    // Only a failed write followed by any answer but "n" starts another pass.
    if (WriteAndCheck() || Recover() || !AskRepeat()) return 0;
  }
}

}  // namespace aiosetup
