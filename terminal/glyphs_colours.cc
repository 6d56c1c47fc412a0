#include "terminal/glyphs_colours.h"

#include <array>

#include "terminal/cp437.h"
#include "terminal/terminfo.h"

#define NCURSES_WIDECHAR 1
#include <curses.h>

namespace terminal {
namespace {

// PC colour (blue = bit 0, green = 1, red = 2) to curses colour (red = 0,
// green = 1, blue = 2).
constexpr short kCursesColour[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                    COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

enum class Colours { kNone, kEight, kSixteen };

// The terminal's colours, and the curses pair of each curses fg/bg (0: none
// yet); one terminal per process.
Colours colours = Colours::kNone;
std::array<short, 16 * 8> pairs{};
short next_pair = 1;

// The character that the terminal's line-drawing set shows as the VT100
// symbol letter, from its acsc pairs; 0 when it has none.
wchar_t TerminalAcs(wchar_t letter) {
  const char* acs_pairs = terminfo::Capability("acsc");
  if (acs_pairs == nullptr) return 0;
  for (const char* p = acs_pairs; p[0] != '\0' && p[1] != '\0'; p += 2) {
    const auto key = static_cast<wchar_t>(static_cast<unsigned char>(p[0]));
    if (key == letter) return static_cast<wchar_t>(static_cast<unsigned char>(p[1]));
  }
  return 0;
}

const cchar_t* WideAcs(cp437::AcsGlyph glyph) {
  using cp437::AcsGlyph;
  switch (glyph) {
    case AcsGlyph::kUpperLeft:
      return WACS_ULCORNER;
    case AcsGlyph::kUpperRight:
      return WACS_URCORNER;
    case AcsGlyph::kLowerLeft:
      return WACS_LLCORNER;
    case AcsGlyph::kLowerRight:
      return WACS_LRCORNER;
    case AcsGlyph::kHorizontal:
      return WACS_HLINE;
    case AcsGlyph::kVertical:
      return WACS_VLINE;
    case AcsGlyph::kTeeRight:
      return WACS_LTEE;
    case AcsGlyph::kTeeLeft:
      return WACS_RTEE;
    case AcsGlyph::kTeeDown:
      return WACS_TTEE;
    case AcsGlyph::kTeeUp:
      return WACS_BTEE;
    case AcsGlyph::kCross:
      return WACS_PLUS;
    case AcsGlyph::kBoard:
      return WACS_BOARD;
    case AcsGlyph::kCheckerBoard:
      return WACS_CKBOARD;
    case AcsGlyph::kBlock:
      return WACS_BLOCK;
    case AcsGlyph::kDiamond:
      return WACS_DIAMOND;
    case AcsGlyph::kBullet:
      return WACS_BULLET;
    case AcsGlyph::kDegree:
      return WACS_DEGREE;
    case AcsGlyph::kPlusMinus:
      return WACS_PLMINUS;
    case AcsGlyph::kLessEqual:
      return WACS_LEQUAL;
    case AcsGlyph::kGreaterEqual:
      return WACS_GEQUAL;
    case AcsGlyph::kPi:
      return WACS_PI;
    case AcsGlyph::kSterling:
      return WACS_STERLING;
    case AcsGlyph::kArrowLeft:
      return WACS_LARROW;
    case AcsGlyph::kArrowRight:
      return WACS_RARROW;
    case AcsGlyph::kArrowUp:
      return WACS_UARROW;
    case AcsGlyph::kArrowDown:
      return WACS_DARROW;
    case AcsGlyph::kNone:
      break;
  }
  return nullptr;
}

void SetUpGlyphs(bool utf8, Palette* palette) {
  const char* acsc = terminfo::Capability("acsc");
  const bool has_acs = acsc != nullptr && *acsc != '\0';
  for (int b = 0; b < 256; ++b) {
    const uint8_t byte = static_cast<uint8_t>(b);
    Palette::Glyph& glyph = palette->glyphs[byte];
    if (utf8) {
      glyph = {cp437::ToUnicode(byte), A_NORMAL};
      continue;
    }
    glyph = {static_cast<char32_t>(cp437::ToAscii(byte)), A_NORMAL};
    const cchar_t* acs = has_acs ? WideAcs(cp437::ToAcs(byte)) : nullptr;
    wchar_t text[CCHARW_MAX + 1] = {};
    attr_t attr = 0;
    short pair = 0;
    if (acs != nullptr && getcchar(acs, text, &attr, &pair, nullptr) == OK && text[0] != 0 &&
        (attr & A_ALTCHARSET) != 0) {
      // The symbol's VT100 letter, as the terminal's line-drawing set has it.
      const wchar_t sent = TerminalAcs(text[0]);
      if (sent != 0) glyph = {static_cast<char32_t>(sent), A_ALTCHARSET};
    }
  }
}

void SetUpColours() {
  colours = Colours::kNone;
  pairs.fill(0);
  next_pair = 1;
  if (!has_colors() || start_color() != OK || COLORS < 8) return;
  // Every cell has its own pair; this only keeps endwin from painting the
  // terminal's bottom line in the default colours, which would erase row 25.
  use_default_colors();
  colours = COLORS >= 16 && COLOR_PAIRS > 16 * 8 ? Colours::kSixteen : Colours::kEight;
}

short PairOf(short fg, short bg) {
  short& pair = pairs[fg * 8 + bg];
  if (pair == 0 && next_pair < COLOR_PAIRS && init_pair(next_pair, fg, bg) == OK) {
    pair = next_pair++;
  }
  return pair;  // 0 (the terminal's own colours) once the pairs run out
}

Palette::Style MakeStyle(int fg, int bg) {
  Palette::Style style;
  const bool bright = fg >= 8;
  switch (colours) {
    case Colours::kNone:
      style.attr = (bright ? A_BOLD : A_NORMAL) | (bg != 0 ? A_REVERSE : A_NORMAL);
      break;
    case Colours::kEight:
      style.attr = bright ? A_BOLD : A_NORMAL;
      style.pair = PairOf(kCursesColour[fg & 7], kCursesColour[bg]);
      break;
    case Colours::kSixteen:
      style.pair =
          PairOf(static_cast<short>(kCursesColour[fg & 7] + (bright ? 8 : 0)), kCursesColour[bg]);
      break;
  }
  return style;
}

}  // namespace

void SetUpPalette(bool utf8, Palette* palette) {
  SetUpColours();
  SetUpGlyphs(utf8, palette);
  palette->styles = {};
  palette->make_style = MakeStyle;
}

}  // namespace terminal
