// The base ports a card can sit at and the code its configuration memory
// holds for one. Two tables, as the programs offer them: the eight the test
// program's start-up dialog picks with the keys "0".."7", and the sixteen
// slots the setup program scans and can move a card to. Their screen labels
// are kept beside the numbers, not computed from them.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace card {

// The test program's eight, in key order.
inline constexpr int kCardCount = 8;
inline constexpr uint16_t kCardAddresses[kCardCount] = {0x200, 0x210, 0x220, 0x230,
                                                        0x300, 0x310, 0x320, 0x3F8};
inline constexpr const char* kCardLabels[kCardCount] = {"200H", "210H", "220H", "230H",
                                                        "300H", "310H", "320H", "3F8H"};

struct AddressSlot {
  uint16_t address;
  std::string_view label;  // three uppercase hex digits and "H"
};

inline constexpr int kSlotCount = 16;

// The setup program's sixteen, in key order: the key the operator types is
// the index. 0x318 is not a slot.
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

// The byte memory location 0 holds for an address: the address / 8.
constexpr uint8_t AddressCode(uint16_t address) {
  return static_cast<uint8_t>(address >> 3);
}

// What a card's configuration memory holds: its AddressCode at location 0,
// the six characters of its serial number at locations 1 to 6.
inline constexpr uint16_t kAddressLocation = 0;
inline constexpr uint16_t kSerialFirst = 1;
inline constexpr int kSerialLength = 6;

}  // namespace card
