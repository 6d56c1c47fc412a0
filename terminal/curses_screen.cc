#include "terminal/curses_screen.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "platform/shown_text.h"
#include "terminal/capabilities.h"
#include "terminal/glyphs_colours.h"
#include "terminal/palette.h"
#include "terminal/screen_writer.h"
#include "terminal/size_notice.h"
#include "terminal/terminal_size.h"
#include "terminal/terminfo.h"

#define NCURSES_WIDECHAR 1
#include <curses.h>
#include <term.h>  // tputs; defines many lower-case macros, so it comes last

namespace terminal {
namespace {

// An environment variable set for a while, then put back as it was.
class SavedVariable {
 public:
  SavedVariable(const char* name, int value) : name_(name) {
    const char* before = std::getenv(name);
    had_ = before != nullptr;
    if (had_) before_ = before;
    setenv(name, std::to_string(value).c_str(), 1);
  }
  void Restore() const {
    if (had_) {
      setenv(name_, before_.c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  const char* name_;
  bool had_ = false;
  std::string before_;
};

}  // namespace

struct CursesScreen::State {
  State() : writer(caps, palette) {}

  void StayOnNormalScreen();
  TerminalSize Measure() const;
  void FitSize();
  size_t Send();
  TerminalSize Size() const { return actual; }
  bool TooSmall() const { return terminal::TooSmall(Size()); }

  SCREEN* terminal = nullptr;
  Capabilities caps;
  Palette palette;
  ScreenWriter writer;
  bool full_redraw = true;
  bool notice_shown = false;
  std::string reset;
  TerminalSize actual;  // the terminal's own size
  std::string ask;      // u7: where is the cursor?
};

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

// The terminal's size; one that reports none (a serial line) has the size
// that LINES and COLUMNS give, or 80 x 24.
TerminalSize CursesScreen::State::Measure() const {
  winsize reported{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &reported) != 0) reported = {};
  return EffectiveSize({reported.ws_row, reported.ws_col}, std::getenv("LINES"),
                       std::getenv("COLUMNS"));
}

// Curses, whose windows' memory grows with the size, takes it clamped to
// what the programs draw (DrawnSize), so a huge terminal costs no more
// memory or time than 80 x 25; the writer, whose cost does not grow, the
// terminal's own (its scroll region, its last row).
void CursesScreen::State::FitSize() {
  actual = Measure();
  const TerminalSize size = DrawnSize(actual);
  if (size.rows != LINES || size.cols != COLS) resizeterm(size.rows, size.cols);
  writer.SetSize(actual);
}

size_t CursesScreen::State::Send() {
  const std::string& out = writer.bytes();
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
  writer.ClearBytes();
  return bytes;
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
  // Curses starts at the size the screen needs (DrawnSize), handed to it as
  // LINES and COLUMNS for the start only: the size a terminal reports may be
  // more than it can take (65535 x 65535) or its memory would be huge. The
  // variables as the program found them count only where the terminal
  // reports no size (Measure).
  const TerminalSize start = DrawnSize(s.Measure());
  const SavedVariable lines_variable("LINES", start.rows);
  const SavedVariable columns_variable("COLUMNS", start.cols);
  use_env(TRUE);
  use_tioctl(FALSE);
  s.terminal = newterm(nullptr, stdout, stdin);
  lines_variable.Restore();
  columns_variable.Restore();
  if (s.terminal == nullptr) {
    // The variable comes from outside: shown escaped and cut.
    const char* type = std::getenv("TERM");
    *error = type == nullptr || *type == '\0'
                 ? std::string("TERM is not set")
                 : "unknown terminal type \"" +
                       platform::ShownText(type, platform::kMaxShownValue) + "\"";
    return false;
  }
  set_term(s.terminal);
  s.StayOnNormalScreen();
  if (terminfo::Capability("cup") == nullptr) {
    endwin();
    delscreen(s.terminal);
    s.terminal = nullptr;
    *error = "the terminal cannot move its cursor";
    return false;
  }
  // Keys are read from the input by the console, not by curses; pending
  // input must not hold back screen updates.
  typeahead(-1);
  s.caps = terminfo::Read();
  s.FitSize();
  SetUpPalette(utf8, &s.palette);
  s.reset =
      s.caps.attributes_off + s.caps.colours_off + terminfo::Expand(terminfo::Capability("cnorm"));
  s.ask = terminfo::Expand(terminfo::Capability("u7"));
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

void CursesScreen::Ask() {
  state_->writer.Append(state_->ask);
  state_->Send();
}

bool CursesScreen::can_ask() const {
  return !state_->ask.empty();
}

size_t CursesScreen::Draw(platform::ScreenBuffer& screen, bool ask, bool* asked) {
  State& s = *state_;
  if (s.TooSmall()) {
    if (!s.notice_shown) {
      const SizeNotice notice = NoticeFor(s.Size());
      const char* notice_lines[SizeNotice::kLines];
      for (int i = 0; i < SizeNotice::kLines; ++i) notice_lines[i] = notice.line(i);
      s.writer.Notice(notice_lines, SizeNotice::kLines);
    }
    s.notice_shown = true;
  } else {
    s.writer.Frame(screen, s.full_redraw);
    s.full_redraw = false;
  }
  for (uint32_t n = screen.TakeBeeps(); n > 0; --n) s.writer.Bell();
  const bool asking = ask && !s.writer.bytes().empty();
  if (asking) s.writer.Append(s.ask);
  if (asked != nullptr) *asked = asking;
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
  std::string move;
  terminfo::Fill(terminfo::Capability("cup"), state_->actual.rows - 1, 0, &move);
  return move;
}

void CursesScreen::Close(platform::ScreenBuffer& screen, bool to_last_row) {
  State& s = *state_;
  if (s.terminal == nullptr) return;
  Draw(screen);
  const bool notice_stands = s.TooSmall();
  endwin();
  std::string move;
  if (to_last_row) {
    move = LastRowMove() + "\r\n";
  } else if (!notice_stands) {  // endwin left the cursor at the bottom left
    const int x = std::min(screen.cursor_x(), platform::ScreenBuffer::kColumns);
    terminfo::Fill(terminfo::Capability("cup"), screen.cursor_y() - s.writer.top(), x - 1, &move);
  }
  ssize_t ignored = write(STDOUT_FILENO, move.data(), move.size());
  (void)ignored;
  delscreen(s.terminal);
  s.terminal = nullptr;
}

}  // namespace terminal
