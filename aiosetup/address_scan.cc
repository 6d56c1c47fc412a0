#include "aiosetup/address_scan.h"

#include "card/card_addresses.h"
#include "card/card_base.h"
#include "card/eeprom_read.h"
#include "platform/console.h"

namespace aiosetup {
namespace {

constexpr int kFirstMapRow = 5;
constexpr int kJumperRow = 22;
constexpr int kJumperHintRow = 23;
constexpr uint16_t kReadPauseMs = 10;
// The codes of 0x200 to 0x360: what a card's location 0 can hold.
constexpr uint8_t kCodeLowest = 0x40;
constexpr uint8_t kCodeHighest = 0x6C;

constexpr std::string_view kHexDigits = "0123456789ABCDEF";

uint8_t ReadAndPause(uint16_t location) {
  const uint8_t v = card::EepromRead(location);
  SleepMs(kReadPauseMs);
  return v;
}

void WriteHex(uint8_t b) {
  const std::array<char, 2> hex = HexByte(b);
  WriteText(std::string_view(hex.data(), hex.size()));
}

// The six serial characters as they are, control codes included.
void WriteSerial() {
  for (uint16_t location = card::kSerialFirst; location < card::kSerialFirst + card::kSerialLength;
       ++location) {
    WriteChar(ReadAndPause(location));
  }
}

void WriteSlotStart(int key, const card::AddressSlot& slot) {
  WriteInt(key, 3);
  WriteText("  ");
  WriteText(slot.label);
}

// The card at 0x200 holds the code v of another address.
void WriteJumperMessage(const card::AddressSlot& slot, uint8_t v) {
  MoveCursor(1, kJumperRow);
  WriteText("Jumper set!, Board adress = ");
  WriteText(slot.label);
  WriteText(" <--->  EEPROM adress = ");
  // The stored address v * 8 as its high and low byte.
  WriteHex(static_cast<uint8_t>(v >> 5));
  WriteHex(static_cast<uint8_t>(v * 8));
  WriteChar('H');
  ClearToEol();
  MoveCursor(1, kJumperHintRow);
  WriteText("Remove jumper for adress update");
}

void ScanSlot(int key) {
  const card::AddressSlot& slot = card::AddressSlots[key];
  const int row = key + kFirstMapRow;
  MoveCursor(1, row);
  card::CardBase = slot.address;
  card::SelectCardPorts();
  const uint8_t v = ReadAndPause(card::kAddressLocation);
  if (v == card::AddressCode(slot.address)) {
    SetForeground(LIGHT_GREEN);
    WriteSlotStart(key, slot);
    WriteText("  ** VALID **    ");
    WriteSerial();
    SetForeground(LIGHT_GREY);
  } else if (slot.address == card::JUMPER_ADDRESS && v >= kCodeLowest && v <= kCodeHighest) {
    WriteJumperMessage(slot, v);
    MoveCursor(1, row);
    WriteSlotStart(key, slot);
    WriteText("  JUMPER SET    ");
    WriteSerial();
    SetForeground(LIGHT_GREY);
  } else {
    MoveCursor(1, row);
    WriteSlotStart(key, slot);
    WriteText("  not active ");
    ClearToEol();
  }
}

}  // namespace

std::array<char, 2> HexByte(uint8_t b) {
  return {kHexDigits[b / 16], kHexDigits[b % 16]};
}

void ScanAddressMap() {
  SetForeground(LIGHT_GREY);
  for (int key = 0; key < card::kSlotCount; ++key) ScanSlot(key);
}

}  // namespace aiosetup
