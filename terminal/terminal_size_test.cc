#include "terminal/terminal_size.h"

#include <gtest/gtest.h>

namespace terminal {
namespace {

TEST(TerminalSizeTest, ReportedZeroTakesTheVariablesOrEightyByTwentyFour) {
  struct Case {
    const char* what;
    TerminalSize reported;
    const char* lines;
    const char* cols;
    TerminalSize expected;
  };
  const Case cases[] = {
      {"a reported size wins over the variables", {30, 100}, "25", "80", {30, 100}},
      {"a serial line without a size", {0, 0}, nullptr, nullptr, {24, 80}},
      {"empty variables", {0, 0}, "", "", {24, 80}},
      {"the variables say 80 x 25", {0, 0}, "25", "80", {25, 80}},
      {"only the rows unknown", {0, 132}, "50", "80", {50, 132}},
      {"only the cols unknown", {25, 0}, nullptr, "100", {25, 100}},
      {"no number", {0, 0}, "many", "80x", {24, 80}},
      {"signs and spaces are no size", {0, 0}, "-25", " 90", {24, 80}},
      {"zero", {0, 0}, "0", "0", {24, 80}},
      {"beyond any terminal", {0, 0}, "100000", "99999999999999999999", {24, 80}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EffectiveSize(c.reported, c.lines, c.cols), c.expected) << c.what;
  }
}

TEST(TerminalSizeTest, TwentyFourRowsFollowTheCursorToTheLastRow) {
  struct Case {
    int terminal_rows;
    int cursor_y;
    int first_row;
  };
  const Case cases[] = {
      {24, 1, 1},  {24, 12, 1}, {24, 24, 1},  // rows 1 to 24 while the cursor is on them
      {24, 25, 2},                            // then the 24 rows that hold it
      {25, 25, 1}, {26, 25, 1}, {50, 1, 1},   // nothing moves on 25 rows or more
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FirstShownRow(c.terminal_rows, 25, c.cursor_y), c.first_row)
        << c.terminal_rows << " rows, cursor on row " << c.cursor_y;
  }
}

}  // namespace
}  // namespace terminal
