// The program's 80 x 25 screen drawn on the real terminal through ncursesw,
// at the terminal's top left, on its normal screen (not the alternate one),
// so what the program leaves there stays after it ends.
//
// Colours: the PC palette (bit order B G R) on the terminal's (R G B);
// bright foregrounds 8..15 as the terminal's bright colours where it has 16,
// as bold otherwise; monochrome where it has none. Glyphs: code page 437 as
// Unicode in a UTF-8 locale, otherwise line-drawing symbols and ASCII.
// A terminal of 24 rows shows rows 1 to 24, or rows 2 to 25 while the
// cursor is on row 25. A terminal narrower than 80 or shorter than 24 shows
// a notice instead until it grows.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "platform/screen_buffer.h"

namespace platform {

class CursesScreen {
 public:
  CursesScreen();
  ~CursesScreen();
  CursesScreen(const CursesScreen&) = delete;
  CursesScreen& operator=(const CursesScreen&) = delete;

  // Starts curses on standard output and input; on failure returns false
  // with the reason in *error.
  bool Open(bool utf8, std::string* error);
  // What to write to the terminal to reset its attributes and cursor when
  // there is no time for curses (a crash).
  const std::string& reset_string() const;
  // Takes the terminal's present modes as the program's, for curses to
  // restore after a suspension.
  void RecordProgramMode();

  // True when the terminal needs drawing even if the screen did not change.
  bool stale() const;
  // Brings the terminal up to date with screen: the cells that differ from
  // what it shows (all after a resize or Redraw), the cursor and a pending
  // beep, with an attribute sequence only where the one in force is not
  // right. Returns the bytes written.
  size_t Draw(ScreenBuffer& screen);
  // Fits curses to the terminal's new size and redraws everything.
  void Resize();
  // The size notice stands in place of the screen.
  bool too_small() const;
  // Sends the whole screen again at the next Draw, whatever the terminal
  // shows now.
  void Redraw();
  // What moves the cursor to column 1 of the terminal's last row.
  std::string LastRowMove() const;
  // Draws the last screen and ends curses. Leaves the cursor where the
  // program had it, or with to_last_row (a signal ended the program) at
  // column 1 of the terminal's last row followed by a line feed, so that
  // the shell writes below the screen.
  void Close(ScreenBuffer& screen, bool to_last_row);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace platform
