// How a screen cell (a code page 437 byte in PC colours) shows on the
// terminal: a character with the terminal library's attribute bits and
// colour pair. The writer only compares and passes these on; which bits
// mean what is the glyph and colour tables' business (glyphs_colours.h).
#pragma once

#include <array>
#include <cstdint>

#include "platform/screen_buffer.h"

namespace terminal {

// What a terminal cell shows, as far as known.
struct Look {
  char32_t ch = 0;
  uint32_t attr = 0;  // the terminal library's attribute bits (0: none)
  int16_t pair = 0;   // 0: the terminal's own colours
  bool known = false;
  bool operator==(const Look&) const = default;
};

struct Palette {
  struct Glyph {
    char32_t ch = ' ';
    uint32_t attr = 0;  // the line-drawing set's bit for a line-drawing symbol
  };
  struct Style {
    uint32_t attr = 0;
    int16_t pair = 0;
    bool ready = false;
  };

  // The character sent for each byte.
  std::array<Glyph, 256> glyphs{};
  // The attributes and pair of each foreground 0..15 on background 0..7,
  // made on first use by make_style (colour pairs are a scarce resource of
  // the terminal library, taken in the order the screen needs them).
  std::array<Style, 16 * 8> styles{};
  Style (*make_style)(int fg, int bg) = nullptr;

  const Style& StyleOf(int fg, int bg) {
    Style& style = styles[fg * 8 + bg];
    if (!style.ready) {
      style = make_style(fg, bg);
      style.ready = true;
    }
    return style;
  }
  Look For(const platform::Cell& cell) {
    const Glyph& glyph = glyphs[cell.ch];
    const Style& style = StyleOf(cell.fg, cell.bg);
    return {glyph.ch, glyph.attr | style.attr, style.pair, true};
  }
};

}  // namespace terminal
