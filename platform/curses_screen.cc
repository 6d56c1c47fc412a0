#include "platform/curses_screen.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/cp437.h"
#include "platform/terminal_size.h"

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

  void SetUpGlyphs(bool utf8);
  void SetUpColours();
  void StayOnNormalScreen();
  const Style& StyleOf(int fg, int bg);
  short PairOf(short fg, short bg);
  void FitSize();
  void DrawRow(const ScreenBuffer& screen, int y);
  void DrawNotice();
  bool TooSmall() const { return platform::TooSmall({LINES, COLS}); }

  SCREEN* terminal = nullptr;
  std::array<Glyph, 256> glyphs{};
  Colours colours = Colours::kNone;
  std::array<Style, 16 * 8> styles{};
  std::array<short, 16 * 8> pairs{};  // curses pair of a curses fg/bg, 0 = none yet
  short next_pair = 1;
  bool full_redraw = true;
  bool notice_shown = false;
  int top = 1;  // the screen row on the terminal's first row
  bool attributes_unknown = false;
  std::string reset;
  std::array<cchar_t, kColumns> row{};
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
    if (acs != nullptr && getcchar(acs, text, &attr, &pair, nullptr) == OK && text[0] != 0) {
      glyph = {text[0], attr & A_ALTCHARSET};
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
  if (size.rows == LINES && size.cols == COLS) return;
  resizeterm(size.rows, size.cols);
  // Curses set the terminal's scroll region for the size it took first; it
  // scrolls the whole screen assuming the region covers it.
  if (const char* region = Capability("csr")) {
    putp(tiparm(region, 0, size.rows - 1));
    std::fflush(stdout);
  }
  clearok(curscr, TRUE);
}

void CursesScreen::State::DrawRow(const ScreenBuffer& screen, int y) {
  for (int x = 1; x <= kColumns; ++x) {
    const Cell& cell = screen.At(x, y);
    const Glyph& glyph = glyphs[cell.ch];
    const Style& style = StyleOf(cell.fg, cell.bg);
    const wchar_t text[2] = {glyph.ch, 0};
    setcchar(&row[x - 1], text, glyph.attr | style.attr, style.pair, nullptr);
  }
  mvwadd_wchnstr(stdscr, y - top, 0, row.data(), kColumns);
}

void CursesScreen::State::DrawNotice() {
  char text[160];
  std::snprintf(text, sizeof text,
                "Terminal too small: %d x %d\nNeeds at least %d x %d.\n"
                "Keys typed now are dropped.\nOn a serial line: stty rows %d cols %d\n",
                COLS, LINES, kMinimumColumns, kMinimumRows, kRows, kColumns);
  werase(stdscr);
  mvwaddstr(stdscr, 0, 0, text);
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
  leaveok(stdscr, FALSE);
  scrollok(stdscr, FALSE);
  // When a 24-row terminal's view moves by a row, curses may scroll the
  // terminal instead of sending every row again.
  idlok(stdscr, TRUE);
  s.FitSize();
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

void CursesScreen::Draw(ScreenBuffer& screen) {
  State& s = *state_;
  if (s.attributes_unknown) {
    // Curses sends an attribute only when it believes the terminal has
    // another: passing through bold makes it send the reset for certain.
    vidattr(A_BOLD);
    vidattr(A_NORMAL);
    std::fflush(stdout);
    s.attributes_unknown = false;
  }
  if (s.TooSmall()) {
    if (!s.notice_shown) s.DrawNotice();
    s.notice_shown = true;
  } else {
    const int top = FirstShownRow(LINES, kRows, screen.cursor_y());
    if (top != s.top) s.full_redraw = true;
    s.top = top;
    const int last = std::min(kRows, top + LINES - 1);
    for (int y = top; y <= last; ++y) {
      if (s.full_redraw || screen.row_dirty(y)) s.DrawRow(screen, y);
    }
    s.full_redraw = false;
    screen.ClearDirty();
    wmove(stdscr, screen.cursor_y() - top, std::min(screen.cursor_x(), kColumns) - 1);
  }
  if (screen.TakeBeep()) beep();
  wnoutrefresh(stdscr);
  doupdate();
}

bool CursesScreen::too_small() const {
  return state_->TooSmall();
}

void CursesScreen::Redraw() {
  clearok(curscr, TRUE);
  state_->attributes_unknown = true;
  state_->full_redraw = true;
  state_->notice_shown = false;
}

void CursesScreen::Resize() {
  State& s = *state_;
  s.FitSize();
  werase(stdscr);
  clearok(curscr, TRUE);  // the terminal may have moved or dropped what it showed
  s.full_redraw = true;
  s.notice_shown = false;
}

std::string CursesScreen::LastRowMove() const {
  return Expand(tiparm(Capability("cup"), LINES - 1, 0));
}

void CursesScreen::Close(ScreenBuffer& screen, bool to_last_row) {
  State& s = *state_;
  if (s.terminal == nullptr) return;
  Draw(screen);
  const bool too_small = s.TooSmall();
  endwin();
  std::string move;
  if (to_last_row) {
    move = LastRowMove() + "\r\n";
  } else if (!too_small) {  // endwin left the cursor at the bottom left
    const int x = std::min(screen.cursor_x(), kColumns);
    move = Expand(tiparm(Capability("cup"), screen.cursor_y() - s.top, x - 1));
  }
  ssize_t ignored = write(STDOUT_FILENO, move.data(), move.size());
  (void)ignored;
  delscreen(s.terminal);
  s.terminal = nullptr;
}

}  // namespace platform
