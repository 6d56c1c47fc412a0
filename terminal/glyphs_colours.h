// How the program's cells look on the terminal in use (once curses has set
// it up). Colours: the PC palette (bit order B G R) on the terminal's
// (R G B); bright foregrounds 8..15 as the terminal's bright colours where
// it has 16, as bold otherwise; monochrome (bright as bold, a background as
// reverse) where it has none. Glyphs: code page 437 as Unicode in a UTF-8
// locale, otherwise line-drawing symbols and ASCII.
#pragma once

#include "terminal/palette.h"

namespace terminal {

// Starts curses' colours and fills palette for the terminal; pairs are made
// as the screen first needs them.
void SetUpPalette(bool utf8, Palette* palette);

}  // namespace terminal
