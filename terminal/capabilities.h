// What the screen writer needs to know of a terminal: the strings it sends
// for each job and the flags that change what an erase or the last cell
// does. Filled from terminfo for the real terminal (terminal/terminfo.h);
// a test fills one by hand.
#pragma once

#include <cstdint>
#include <string>

namespace terminal {

struct Capabilities {
  // Fixed strings as the terminal receives them (padding resolved); empty
  // where the terminal has none.
  std::string clear_all;       // clear: everything blank, cursor home
  std::string erase_line;      // el
  std::string erase_below;     // ed: from the cursor to the end of the screen
  std::string attributes_off;  // sgr0
  std::string colours_off;     // op
  std::string lines_up;        // ind: at the bottom row, everything up one row
  std::string lines_down;      // ri: at the top row, everything down one row
  std::string bell_sound;      // bel
  std::string move_left;       // cub1: one column left
  // Strings with parameters, in terminfo's notation (%p1%d ...); the writer
  // fills them in. Empty where the terminal has none.
  std::string move_to;         // cup: row, column from 0
  std::string move_to_column;  // hpa: column from 0
  std::string set_region;      // csr: first and last row

  // bce: an erase paints the background colour in force; without it an
  // erase leaves the terminal's default background.
  bool erase_in_colour = false;
  // Attributes that do not show on a blank (bold: a brighter foreground),
  // so a blank that has them is what an erase with them in force leaves.
  uint32_t blank_attributes = 0;
  // am without xenl: writing the bottom right cell scrolls the screen.
  bool last_cell_scrolls = false;

  // Appends the bytes that put the attributes and colour pair attr, pair in
  // force, composed from what was sent before (the terminal library keeps
  // that record). The writer calls it only on a change and after an
  // attribute reset, which it reports with attr 0, pair 0 and out null: the
  // record follows, nothing is appended.
  void (*set_style)(uint32_t attr, int16_t pair, std::string* out) = nullptr;
};

}  // namespace terminal
