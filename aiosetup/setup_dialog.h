// The operator dialog of aiosetup: the address map, the old and the new
// address key, the write of the new address code into the card's EEPROM with
// its check, the recovery through two fixed addresses, and the hidden erase.
#pragma once

#include <cstdint>

#include "aiosetup/program_state.h"
#include "build_settings.h"

namespace aiosetup {

// What the program does, in one line, and its own version as the first
// banner row shows it after the maker's notice.
inline constexpr char kSummary[] = "Find VELTRIX cards and change a card's I/O address";
inline constexpr char kBannerVersion[] = "V2.01  15.11.1995";

// At either prompt: clear the screen and end.
inline constexpr int16_t EXIT_KEY = 16;
// At the new-key prompt only, never offered on screen: erase the card's EEPROM.
inline constexpr int16_t ERASE_KEY = kBuildEraseKey;
// Where a card with an erased EEPROM answers (0xFF * 8 on ten address lines):
// the old address after an erase and the first recovery address.
inline constexpr uint16_t ERASED_ADDRESS = 0x3F8;

static_assert(ERASE_KEY > EXIT_KEY && ERASE_KEY <= 255, "the erase key must not be a slot key");

// Runs the whole program on the installed console and ports; returns the
// exit status, 0 on every path.
int Main();

}  // namespace aiosetup
