#include "terminal/curses_screen.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <type_traits>

#include "terminal/cp437.h"
#include "terminal/terminal_size.h"

#define NCURSES_WIDECHAR 1
#include <curses.h>
#include <term.h>  // tputs; defines many lower-case macros, so it comes last

namespace platform {
namespace {

constexpr int kColumns = ScreenBuffer::kColumns;
constexpr int kRows = ScreenBuffer::kRows;

// PC colour (blue = bit 0, green = 1, red = 2) to curses colour (red = 0,
// green = 1, blue = 2).
constexpr short kCursesColour[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                    COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

const char* Capability(const char* name) {
  const char* value = tigetstr(name);
  return value == nullptr || value == reinterpret_cast<char*>(-1) ? nullptr : value;
}

// tputs writes through a function of one argument: it collects here.
std::string* tputs_sink = nullptr;
int CollectChar(int c) {
  tputs_sink->push_back(static_cast<char>(c));
  return c;
}
// A capability string as the terminal receives it (padding resolved).
std::string Expand(const char* capability) {
  std::string out;
  if (capability == nullptr) return out;
  tputs_sink = &out;
  tputs(capability, 1, CollectChar);
  tputs_sink = nullptr;
  return out;
}

// The character that the terminal's line-drawing set shows as the VT100
// symbol letter, from its acsc pairs; 0 when it has none.
wchar_t TerminalAcs(wchar_t letter) {
  const char* pairs = Capability("acsc");
  if (pairs == nullptr) return 0;
  for (const char* p = pairs; p[0] != '\0' && p[1] != '\0'; p += 2) {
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

}  // namespace

struct CursesScreen::State {
  struct Glyph {
    wchar_t ch;
    attr_t attr;  // A_ALTCHARSET for a line-drawing symbol
  };
  struct Style {
    attr_t attr = 0;
    short pair = 0;
    bool ready = false;
  };
  enum class Colours { kNone, kEight, kSixteen };
  // What a terminal cell shows, as far as known.
  struct Shown {
    wchar_t ch = 0;
    attr_t attr = 0;
    short pair = 0;
    bool known = false;
    bool operator==(const Shown&) const = default;
  };

  void SetUpGlyphs(bool utf8);
  void SetUpColours();
  void StayOnNormalScreen();
  const Style& StyleOf(int fg, int bg);
  short PairOf(short fg, short bg);
  void FitSize();
  Shown Wanted(const Cell& cell);
  void Emit(const char* capability);
  void SetStyle(attr_t attr, short pair);
  void MoveTo(int row, int col);
  void Put(int row, int col, const Shown& cell);
  void ClearAll(bool in_grey);
  void ScrollShown(int shift, int rows);
  void DrawCells(ScreenBuffer& screen);
  void DrawNotice();
  size_t Send();
  bool TooSmall() const { return platform::TooSmall({LINES, COLS}); }

  SCREEN* terminal = nullptr;
  std::array<Glyph, 256> glyphs{};
  Colours colours = Colours::kNone;
  std::array<Style, 16 * 8> styles{};
  std::array<short, 16 * 8> pairs{};  // curses pair of a curses fg/bg, 0 = none yet
  short next_pair = 1;
  bool full_redraw = true;
  bool notice_shown = false;
  int top = 1;                     // the screen row on the terminal's first row
  bool erase_in_colour = false;    // bce: an erase paints the current background
  bool last_cell_scrolls = false;  // am without xenl: the bottom right cell scrolls
  std::string reset;
  // The terminal as drawn: its first rows, the screen's scrolls it has
  // followed, the cursor (-1: unknown) and the attributes in force.
  std::array<std::array<Shown, kColumns>, kRows> shown{};
  uint64_t shown_scrolls = 0;
  int cursor_row = -1;
  int cursor_col = -1;
  attr_t style_attr = A_NORMAL;
  short style_pair = 0;
  std::string out;  // one frame's bytes
};

void CursesScreen::State::SetUpGlyphs(bool utf8) {
  const bool has_acs = Capability("acsc") != nullptr && *Capability("acsc") != '\0';
  for (int b = 0; b < 256; ++b) {
    const uint8_t byte = static_cast<uint8_t>(b);
    Glyph& glyph = glyphs[byte];
    if (utf8) {
      glyph = {static_cast<wchar_t>(cp437::ToUnicode(byte)), A_NORMAL};
      continue;
    }
    glyph = {static_cast<wchar_t>(cp437::ToAscii(byte)), A_NORMAL};
    const cchar_t* acs = has_acs ? WideAcs(cp437::ToAcs(byte)) : nullptr;
    wchar_t text[CCHARW_MAX + 1] = {};
    attr_t attr = 0;
    short pair = 0;
    if (acs != nullptr && getcchar(acs, text, &attr, &pair, nullptr) == OK && text[0] != 0 &&
        (attr & A_ALTCHARSET) != 0) {
      // The symbol's VT100 letter, as the terminal's line-drawing set has it.
      const wchar_t sent = TerminalAcs(text[0]);
      if (sent != 0) glyph = {sent, A_ALTCHARSET};
    }
  }
}

void CursesScreen::State::SetUpColours() {
  if (!has_colors() || start_color() != OK || COLORS < 8) return;
  // Every cell has its own pair; this only keeps endwin from painting the
  // terminal's bottom line in the default colours, which would erase row 25.
  use_default_colors();
  colours = COLORS >= 16 && COLOR_PAIRS > 16 * 8 ? Colours::kSixteen : Colours::kEight;
}

// Curses switches to the alternate screen while starting: newterm queues
// smcup in curses' own output buffer. That buffer is sent first, then rmcup
// (putp writes through stdio), so the terminal is back on its normal screen
// before anything is drawn. With both strings emptied curses never switches
// again, and the program's last screen stays on the terminal when it ends.
void CursesScreen::State::StayOnNormalScreen() {
  char* enter = tigetstr("smcup");
  char* leave = tigetstr("rmcup");
  const bool has_enter = enter != nullptr && enter != reinterpret_cast<char*>(-1);
  const bool has_leave = leave != nullptr && leave != reinterpret_cast<char*>(-1);
  if (has_enter && has_leave && *enter != '\0') {
    doupdate();
    putp(leave);
    std::fflush(stdout);
    clearok(curscr, TRUE);  // curses cleared the alternate screen, not this one
  }
  // The strings live in curses' own copy of the terminal description.
  if (has_enter) *enter = '\0';
  if (has_leave) *leave = '\0';
}

short CursesScreen::State::PairOf(short fg, short bg) {
  short& pair = pairs[fg * 8 + bg];
  if (pair == 0 && next_pair < COLOR_PAIRS && init_pair(next_pair, fg, bg) == OK) {
    pair = next_pair++;
  }
  return pair;  // 0 (the terminal's own colours) once the pairs run out
}

const CursesScreen::State::Style& CursesScreen::State::StyleOf(int fg, int bg) {
  Style& style = styles[fg * 8 + bg];
  if (style.ready) return style;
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
  style.ready = true;
  return style;
}

// Curses takes the size from the terminal; one that reports none (a serial
// line) gets the size that LINES and COLUMNS give, or 80 x 24.
void CursesScreen::State::FitSize() {
  winsize reported{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &reported) != 0) reported = {};
  const TerminalSize size = EffectiveSize({reported.ws_row, reported.ws_col}, std::getenv("LINES"),
                                          std::getenv("COLUMNS"));
  if (size.rows != LINES || size.cols != COLS) resizeterm(size.rows, size.cols);
}

CursesScreen::State::Shown CursesScreen::State::Wanted(const Cell& cell) {
  const Glyph& glyph = glyphs[cell.ch];
  const Style& style = StyleOf(cell.fg, cell.bg);
  return {glyph.ch, glyph.attr | style.attr, style.pair, true};
}

void CursesScreen::State::Emit(const char* capability) {
  if (capability == nullptr) return;
  tputs_sink = &out;
  tputs(capability, 1, CollectChar);
  tputs_sink = nullptr;
}

// Curses composes the attribute change from what it last sent.
void CursesScreen::State::SetStyle(attr_t attr, short pair) {
  if (attr == style_attr && pair == style_pair) return;
  tputs_sink = &out;
  vid_puts(attr, pair, nullptr, CollectChar);
  tputs_sink = nullptr;
  style_attr = attr;
  style_pair = pair;
}

// The cheapest way there of a few: nothing, writing again the few cells in
// between when they show in the colours in force, a column move, a move.
void CursesScreen::State::MoveTo(int row, int col) {
  if (row == cursor_row && col == cursor_col) return;
  if (row == cursor_row && row < kRows && col > cursor_col && col - cursor_col <= 4) {
    bool same = true;
    for (int x = cursor_col; x < col; ++x) {
      const Shown& cell = shown[row][x];
      same = same && cell.known && cell.attr == style_attr && cell.pair == style_pair;
    }
    if (same) {
      for (int x = cursor_col; x < col; ++x) Put(row, x, shown[row][x]);
      return;
    }
  }
  const char* column = Capability("hpa");
  if (row == cursor_row && column != nullptr) {
    Emit(tiparm(column, col));
  } else {
    Emit(tiparm(Capability("cup"), row, col));
  }
  cursor_row = row;
  cursor_col = col;
}

void CursesScreen::State::Put(int row, int col, const Shown& cell) {
  SetStyle(cell.attr, cell.pair);
  const auto c = static_cast<uint32_t>(static_cast<std::make_unsigned_t<wchar_t>>(cell.ch));
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
  shown[row][col] = cell;
  // Past the last column the terminal waits to wrap: the position is unsure.
  cursor_col = col + 1 < kColumns ? col + 1 : -1;
  if (cursor_col < 0) cursor_row = -1;
}

// Everything erased, in the programs' light grey on black where an erase
// paints the background: the cells the terminal then shows are known.
void CursesScreen::State::ClearAll(bool in_grey) {
  Emit(Capability("sgr0"));
  Emit(Capability("op"));
  tputs_sink = &out;
  vid_puts(A_NORMAL, 0, nullptr, CollectChar);  // curses' record of the attributes too
  tputs_sink = nullptr;
  style_attr = A_NORMAL;
  style_pair = 0;
  if (const char* region = Capability("csr")) Emit(tiparm(region, 0, LINES - 1));
  Shown blank{L' ', A_NORMAL, 0, true};
  if (in_grey && erase_in_colour) {
    blank = Wanted(Cell{});
    SetStyle(blank.attr, blank.pair);
  }
  Emit(Capability("clear"));
  for (auto& row : shown) row.fill(blank);
  cursor_row = cursor_col = 0;
  if (LINES > kRows && blank.pair != 0) {  // below the screen the terminal's own colours
    SetStyle(A_NORMAL, 0);
    MoveTo(kRows, 0);
    Emit(Capability("ed"));
  }
}

// The terminal's content moves up by shift rows (down when negative), as the
// screen's did, so only the rows that came in are sent.
void CursesScreen::State::ScrollShown(int shift, int rows) {
  if (shift == 0) return;
  const char* step = Capability(shift > 0 ? "ind" : "ri");
  if (std::abs(shift) >= rows || step == nullptr) {
    for (auto& row : shown) row.fill(Shown{});
    return;
  }
  MoveTo(shift > 0 ? LINES - 1 : 0, 0);
  for (int i = 0; i < std::abs(shift); ++i) Emit(step);
  if (shift > 0) {
    for (int r = 0; r < rows; ++r)
      shown[r] = r + shift < rows ? shown[r + shift] : decltype(shown)::value_type{};
  } else {
    for (int r = rows - 1; r >= 0; --r)
      shown[r] = r + shift >= 0 ? shown[r + shift] : decltype(shown)::value_type{};
  }
}

// Only the cells that differ from what the terminal shows go out.
void CursesScreen::State::DrawCells(ScreenBuffer& screen) {
  const int rows = std::min(kRows, LINES);
  const int new_top = FirstShownRow(LINES, kRows, screen.cursor_y());
  const bool whole = full_redraw || screen.scrolls() != shown_scrolls || new_top != top;
  if (full_redraw) {
    ClearAll(true);
  } else {
    ScrollShown(static_cast<int>(screen.scrolls() - shown_scrolls) + (new_top - top), rows);
  }
  full_redraw = false;
  top = new_top;
  shown_scrolls = screen.scrolls();
  for (int r = 0; r < rows; ++r) {
    const int y = r + top;
    if (!whole && !screen.row_dirty(y)) continue;
    for (int x = 0; x < kColumns; ++x) {
      if (last_cell_scrolls && r == LINES - 1 && x == kColumns - 1) continue;
      const Shown wanted = Wanted(screen.At(x + 1, y));
      if (shown[r][x] == wanted) continue;
      MoveTo(r, x);
      Put(r, x, wanted);
    }
  }
  screen.ClearDirty();
  MoveTo(screen.cursor_y() - top, std::min(screen.cursor_x(), kColumns) - 1);
}

size_t CursesScreen::State::Send() {
  size_t sent = 0;
  while (sent < out.size()) {
    const ssize_t n = write(STDOUT_FILENO, out.data() + sent, out.size() - sent);
    if (n > 0) {
      sent += static_cast<size_t>(n);
    } else if (n < 0 && errno != EINTR && errno != EAGAIN) {
      break;  // the terminal is gone; the input side notices
    }
  }
  const size_t bytes = out.size();
  out.clear();
  return bytes;
}

void CursesScreen::State::DrawNotice() {
  char size[48];
  std::snprintf(size, sizeof size, "Terminal too small: %d x %d", COLS, LINES);
  char needs[48];
  std::snprintf(needs, sizeof needs, "Needs at least %d x %d.", kMinimumColumns, kMinimumRows);
  char fix[48];
  std::snprintf(fix, sizeof fix, "On a serial line: stty rows %d cols %d", kRows, kColumns);
  const char* notice[] = {size, needs, "Keys typed now are dropped.", fix};
  ClearAll(false);
  for (int i = 0; i < 4 && i < LINES; ++i) {
    Emit(tiparm(Capability("cup"), i, 0));
    for (const char* c = notice[i]; *c != '\0' && c - notice[i] < COLS; ++c) out.push_back(*c);
  }
  for (auto& row : shown) row.fill(Shown{});
  cursor_row = cursor_col = -1;
}

CursesScreen::CursesScreen() : state_(std::make_unique<State>()) {}

CursesScreen::~CursesScreen() {
  if (state_->terminal != nullptr) {
    endwin();
    delscreen(state_->terminal);
  }
}

bool CursesScreen::Open(bool utf8, std::string* error) {
  State& s = *state_;
  // The size comes from the terminal itself; LINES and COLUMNS count only
  // where it reports none (FitSize).
  use_env(FALSE);
  use_tioctl(TRUE);
  s.terminal = newterm(nullptr, stdout, stdin);
  if (s.terminal == nullptr) {
    const char* type = std::getenv("TERM");
    *error = std::string("unknown terminal type \"") + (type ? type : "") + "\"";
    return false;
  }
  set_term(s.terminal);
  s.StayOnNormalScreen();
  if (Capability("cup") == nullptr) {
    endwin();
    delscreen(s.terminal);
    s.terminal = nullptr;
    *error = "the terminal cannot move its cursor";
    return false;
  }
  // Keys are read from the input by the console, not by curses; pending
  // input must not hold back screen updates.
  typeahead(-1);
  s.FitSize();
  s.erase_in_colour = tigetflag("bce") > 0;
  s.last_cell_scrolls = tigetflag("am") > 0 && tigetflag("xenl") <= 0;
  s.out.reserve(16384);
  s.SetUpColours();
  s.SetUpGlyphs(utf8);
  s.reset = Expand(Capability("sgr0")) + Expand(Capability("op")) + Expand(Capability("cnorm"));
  s.full_redraw = true;
  return true;
}

const std::string& CursesScreen::reset_string() const {
  return state_->reset;
}

void CursesScreen::RecordProgramMode() {
  def_prog_mode();
}

bool CursesScreen::stale() const {
  return state_->full_redraw || (state_->TooSmall() && !state_->notice_shown);
}

size_t CursesScreen::Draw(ScreenBuffer& screen) {
  State& s = *state_;
  if (s.TooSmall()) {
    if (!s.notice_shown) s.DrawNotice();
    s.notice_shown = true;
  } else {
    s.DrawCells(screen);
  }
  if (screen.TakeBeep()) s.Emit(Capability("bel"));
  return s.Send();
}

bool CursesScreen::too_small() const {
  return state_->TooSmall();
}

void CursesScreen::Redraw() {
  state_->full_redraw = true;
  state_->notice_shown = false;
}

void CursesScreen::Resize() {
  State& s = *state_;
  s.FitSize();
  s.full_redraw = true;  // the terminal may have moved or dropped what it showed
  s.notice_shown = false;
}

std::string CursesScreen::LastRowMove() const {
  return Expand(tiparm(Capability("cup"), LINES - 1, 0));
}

void CursesScreen::Close(ScreenBuffer& screen, bool to_last_row) {
  State& s = *state_;
  if (s.terminal == nullptr) return;
  Draw(screen);
  const bool notice_stands = s.TooSmall();
  endwin();
  std::string move;
  if (to_last_row) {
    move = LastRowMove() + "\r\n";
  } else if (!notice_stands) {  // endwin left the cursor at the bottom left
    const int x = std::min(screen.cursor_x(), kColumns);
    move = Expand(tiparm(Capability("cup"), screen.cursor_y() - s.top, x - 1));
  }
  ssize_t ignored = write(STDOUT_FILENO, move.data(), move.size());
  (void)ignored;
  delscreen(s.terminal);
  s.terminal = nullptr;
}

}  // namespace platform
