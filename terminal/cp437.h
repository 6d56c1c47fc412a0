// Code page 437, the PC's text character set, as a terminal can show it: the
// Unicode character of each byte's glyph, and for terminals without Unicode
// the nearest line-drawing symbol or plain ASCII character.
#pragma once

#include <cstdint>

namespace terminal::cp437 {

// The Unicode character that shows the glyph of byte c. The bytes below 32
// and 127 have glyphs too (a smiley for 1, a house for 127); 0 shows blank.
char32_t ToUnicode(uint8_t c);

// The byte whose glyph is u, for printable ASCII and the glyphs of 128..255;
// -1 where code page 437 has no such glyph (or only as a control byte).
int FromUnicode(char32_t u);

// The symbols of the curses alternate character set that stand in for
// code page 437 glyphs on a terminal without Unicode. Double lines and
// mixed single/double lines all become the single-line shape.
enum class AcsGlyph : uint8_t {
  kNone,
  kUpperLeft,
  kUpperRight,
  kLowerLeft,
  kLowerRight,
  kHorizontal,
  kVertical,
  kTeeRight,  // a vertical line with a branch to the right
  kTeeLeft,
  kTeeDown,
  kTeeUp,
  kCross,
  kBoard,
  kCheckerBoard,
  kBlock,
  kDiamond,
  kBullet,
  kDegree,
  kPlusMinus,
  kLessEqual,
  kGreaterEqual,
  kPi,
  kSterling,
  kArrowLeft,
  kArrowRight,
  kArrowUp,
  kArrowDown,
};
AcsGlyph ToAcs(uint8_t c);

// The nearest printable ASCII character: letters lose their accents, line
// drawings become + - |, '?' where nothing is near.
char ToAscii(uint8_t c);

}  // namespace terminal::cp437
