// The program's 80 x 25 screen on the real terminal: curses sets the
// terminal up (terminfo, colour pairs, modes) and ends it; the bytes of each
// frame come from the screen writer (screen_writer.h, with the terminal's
// capability table of terminfo.h and the looks of glyphs_colours.h) and are
// sent from here. The screen is drawn at the terminal's top left, on its
// normal screen (not the alternate one), so what the program leaves there
// stays after it ends. A terminal narrower than 80 or shorter than 24 shows
// the size notice instead until it grows (size_notice.h).
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "platform/screen_buffer.h"

namespace terminal {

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
  // what it shows (all after a resize or Redraw), the cursor and every beep
  // written since, with an attribute sequence only where the one in force is
  // not right. With ask, a cursor position request follows a frame that
  // sends anything (*asked says whether one went). Returns the bytes written.
  size_t Draw(platform::ScreenBuffer& screen, bool ask = false, bool* asked = nullptr);
  // Sends a cursor position request alone.
  void Ask();
  // The terminal has a cursor position request (u7).
  bool can_ask() const;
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
  void Close(platform::ScreenBuffer& screen, bool to_last_row);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace terminal
