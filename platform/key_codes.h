// The PC key codes that the console delivers, the PC scan codes of the keys
// without a character code, and the control codes that text written to the
// screen and typed on the terminal carry, where code reads them by name.
#pragma once

#include <cstdint>

namespace platform {

inline constexpr uint8_t kEnterKey = 13;
inline constexpr uint8_t kBackspaceKey = 8;
inline constexpr uint8_t kEscKey = 27;
// The first of the two keys of a key without a character code; its scan
// code follows.
inline constexpr uint8_t kExtendedPrefix = 0;

// Control keys the terminal side answers itself; none reaches a program.
inline constexpr uint8_t kRedrawKey = 12;     // Ctrl+L: the whole screen again
inline constexpr uint8_t kNulByte = 0;        // Ctrl+Space: would read as an extended key's 0
inline constexpr uint8_t kDeleteByte = 0x7F;  // what most terminals send for Backspace

// Control codes in text written to the screen (and typed line ends).
inline constexpr uint8_t kBellCode = 7;       // one beep
inline constexpr uint8_t kBackCode = 8;       // one column back
inline constexpr uint8_t kLineFeedCode = 10;  // one row down
inline constexpr uint8_t kReturnCode = 13;    // to column 1

// PC scan codes of the keys without a character code.
namespace scan {
inline constexpr uint8_t kF1 = 59;  // F1..F10 are 59..68
inline constexpr uint8_t kF10 = 68;
inline constexpr uint8_t kF11 = 133;
inline constexpr uint8_t kF12 = 134;
inline constexpr uint8_t kHome = 71;
inline constexpr uint8_t kUp = 72;
inline constexpr uint8_t kPageUp = 73;
inline constexpr uint8_t kLeft = 75;
inline constexpr uint8_t kRight = 77;
inline constexpr uint8_t kEnd = 79;
inline constexpr uint8_t kDown = 80;
inline constexpr uint8_t kPageDown = 81;
inline constexpr uint8_t kInsert = 82;
inline constexpr uint8_t kDelete = 83;
}  // namespace scan

}  // namespace platform
