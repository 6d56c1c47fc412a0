// The PC key codes that the console delivers for the keys with a character
// code of their own, where code reads them by name.
#pragma once

#include <cstdint>

namespace platform {

inline constexpr uint8_t kEnterKey = 13;
inline constexpr uint8_t kBackspaceKey = 8;
// The first of the two keys of a key without a character code; its scan
// code follows.
inline constexpr uint8_t kExtendedPrefix = 0;

}  // namespace platform
