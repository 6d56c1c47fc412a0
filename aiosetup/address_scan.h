// The sixteen addresses a card can take and the scan that draws the address
// map: at each address it reads the card's EEPROM location 0, shows whether a
// card answers there with a matching stored address, and its serial number.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace aiosetup {

struct AddressSlot {
  uint16_t address;
  std::string_view label;  // three uppercase hex digits and "H"
};

inline constexpr int kSlotCount = 16;

// In key order: the key the operator types is the index. 0x318 is not a slot.
inline constexpr std::array<AddressSlot, kSlotCount> AddressSlots = {{
    {0x200, "200H"},
    {0x208, "208H"},
    {0x210, "210H"},
    {0x218, "218H"},
    {0x220, "220H"},
    {0x228, "228H"},
    {0x230, "230H"},
    {0x238, "238H"},
    {0x300, "300H"},
    {0x308, "308H"},
    {0x310, "310H"},
    {0x320, "320H"},
    {0x330, "330H"},
    {0x340, "340H"},
    {0x350, "350H"},
    {0x360, "360H"},
}};

// The only slot where a card may answer with another stored address: its
// address jumper holds it here.
inline constexpr uint16_t JUMPER_ADDRESS = 0x200;

// The byte EEPROM location 0 holds for an address: the address / 8.
constexpr uint8_t AddressCode(uint16_t address) {
  return static_cast<uint8_t>(address >> 3);
}

// b as two uppercase hexadecimal digits, high digit first.
std::array<char, 2> HexByte(uint8_t b);

// Draws rows 5 to 20 (one per key, row = key + 5) and, when a card at 0x200
// holds another slot's code, the jumper message on rows 22 and 23. Leaves the
// foreground at 7 and CardBase at the last slot, 0x360, its ports selected.
void ScanAddressMap();

}  // namespace aiosetup
