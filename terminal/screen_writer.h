// Turns the program's screen into the bytes that bring a terminal from what
// it shows to that screen, given the terminal's capabilities and how cells
// look on it. It writes nothing itself: it appends to a byte string, which
// the terminal screen (curses_screen.h) sends, and a test reads.
//
// Only the cells that differ from what the terminal shows go out, with an
// attribute sequence only where the one in force is not right and the
// cheapest cursor move of a few. Where the cells to clear are blanks in the
// terminal's own background, or in the colours in force on a terminal whose
// erases paint them (bce), the terminal's own erase to the end of the row
// or of the screen clears them, when that sends fewer bytes. A screen that
// scrolled scrolls the terminal too. A terminal of 24 rows shows the 24 screen rows that hold
// the cursor (terminal_size.h).
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/screen_buffer.h"
#include "terminal/capabilities.h"
#include "terminal/palette.h"
#include "terminal/terminal_size.h"

namespace terminal {

class ScreenWriter {
 public:
  static constexpr int kColumns = platform::ScreenBuffer::kColumns;
  static constexpr int kRows = platform::ScreenBuffer::kRows;

  ScreenWriter(const Capabilities& capabilities, Palette& palette);

  // The terminal's size; what it shows is then unknown until a whole frame.
  void SetSize(TerminalSize size) { size_ = size; }
  TerminalSize size() const { return size_; }

  // Appends what brings the terminal up to date with screen: with whole,
  // the terminal's content is taken as unknown (at the start, after a
  // resize or a redraw request), so everything is erased and drawn.
  // Clears the screen's dirty rows.
  void Frame(platform::ScreenBuffer& screen, bool whole);
  // Appends the notice lines at the terminal's top left, each cut at its
  // width, after erasing everything; what it shows is then unknown.
  void Notice(const char* const* lines, int count);
  // Appends one bell.
  void Bell();
  // Appends bytes as they are.
  void Append(const std::string& fixed) { out_ += fixed; }
  // Appends a cursor move to row, column (from 0) of the terminal.
  void Move(int row, int col);

  // The bytes appended so far; the caller takes them and calls ClearBytes.
  const std::string& bytes() const { return out_; }
  void ClearBytes() { out_.clear(); }
  // The screen row on the terminal's first row (1 unless a 24-row terminal
  // shows rows 2 to 25).
  int top() const { return top_; }

 private:
  void Fill(const std::string& capability, int p1, int p2 = 0);
  void SetStyle(uint32_t attr, int16_t pair);
  void ResetStyle();
  void MoveTo(int row, int col);
  void Put(int row, int col, const Look& cell);
  void ClearAll(bool in_grey);
  void ScrollShown(int shift, int rows);
  Look ErasedLook();
  Look RowErasedLook(int row, const Look& erased) const;
  bool Skipped(int row, int col) const;
  int FirstChange(int row) const;
  int ToWrite(int row, int col, const Look* erased, int end = kColumns) const;
  int TailStart(int row, const Look& look) const;
  bool BlankRow(int row, bool drawn, const Look& look) const;
  void WriteCells(int row, int col, int end);
  void Erase(int row, int col, const Look& erased, const std::string& how, int last_row);

  const Capabilities& caps_;
  Palette& palette_;
  TerminalSize size_{kRows, kColumns};
  int top_ = 1;
  // The terminal as drawn: its first rows, the screen's scrolls it has
  // followed, the cursor (-1: unknown) and the attributes in force.
  std::array<std::array<Look, kColumns>, kRows> shown_{};
  uint64_t shown_scrolls_ = 0;
  int cursor_row_ = -1;
  int cursor_col_ = -1;
  uint32_t style_attr_ = 0;
  int16_t style_pair_ = 0;
  // The looks the rows being drawn want.
  std::array<std::array<Look, kColumns>, kRows> wanted_{};
  std::string out_;
};

}  // namespace terminal
