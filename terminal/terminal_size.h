// How the program's 80 x 25 screen fits the terminal it runs on: the size
// taken for a terminal that reports none, and which 25 or 24 of its rows a
// 24-row terminal shows. When it cannot be shown at all: size_notice.h.
#pragma once

namespace terminal {

struct TerminalSize {
  int rows = 0;
  int cols = 0;
  bool operator==(const TerminalSize&) const = default;
};

// The size taken for a terminal that reports none.
inline constexpr int kUnknownRows = 24;
inline constexpr int kUnknownColumns = 80;

// The size the terminal reports; where it reports 0 (a serial line that
// knows no size) the one that LINES or COLUMNS gives (the
// variables' values or null), otherwise 24 rows or 80 columns.
TerminalSize EffectiveSize(TerminalSize reported, const char* lines_variable,
                           const char* columns_variable);

// The size the screen's drawing takes of a terminal of that size: at most
// one row and one column more than the screen, which is enough to tell that
// the terminal is larger (its rows below the screen keep its own colours).
TerminalSize DrawnSize(TerminalSize terminal);

// The screen row shown on the terminal's first row: 1, except on a terminal
// with fewer rows than the screen while the cursor is below the rows it
// shows from 1, where the last rows show (those that hold the cursor).
int FirstShownRow(int terminal_rows, int screen_rows, int cursor_y);

}  // namespace terminal
