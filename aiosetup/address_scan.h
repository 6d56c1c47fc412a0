// The scan that draws the address map: at each of the sixteen slots
// (card/card_addresses.h) it reads the card's EEPROM location 0, shows
// whether a card answers there with a matching stored address, and its
// serial number.
#pragma once

#include <array>
#include <cstdint>

namespace aiosetup {

// b as two uppercase hexadecimal digits, high digit first.
std::array<char, 2> HexByte(uint8_t b);

// Draws rows 5 to 20 (one per key, row = key + 5) and, when a card at 0x200
// holds another slot's code, the jumper message on rows 22 and 23. Leaves the
// foreground at 7 and CardBase at the last slot, 0x360, its ports selected.
void ScanAddressMap();

}  // namespace aiosetup
