#include "terminal/screen_writer.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/screen_buffer.h"

namespace platform {
namespace {

// A terminal whose strings name themselves, so the bytes read as the jobs.
Capabilities Named(bool erase_in_colour) {
  Capabilities caps;
  caps.clear_all = "<clear>";
  caps.erase_line = "<el>";
  caps.erase_below = "<ed>";
  caps.attributes_off = "<sgr0>";
  caps.colours_off = "<op>";
  caps.lines_up = "<ind>";
  caps.lines_down = "<ri>";
  caps.bell_sound = "<bel>";
  caps.move_to = "<cup %p1%d,%p2%d>";
  caps.move_to_column = "<hpa %p1%d>";
  caps.set_region = "<csr %p1%d,%p2%d>";
  caps.erase_in_colour = erase_in_colour;
  caps.set_style = [](uint32_t attr, int16_t pair, std::string* out) {
    *out += "<S" + std::to_string(attr) + "," + std::to_string(pair) + ">";
  };
  return caps;
}

// Cells as ASCII; light grey on black is pair 1, every other colour pair
// fg * 8 + bg + 1, bright foregrounds bold (attr 1).
Palette Ascii() {
  Palette palette;
  for (int b = 0; b < 256; ++b) palette.glyphs[b] = {static_cast<char32_t>(b < 128 ? b : '?'), 0};
  palette.make_style = [](int fg, int bg) {
    return Palette::Style{fg >= 8 ? 1u : 0u, static_cast<int16_t>((fg & 7) * 8 + bg + 1), true};
  };
  return palette;
}

class ScreenWriterTest : public testing::Test {
 protected:
  explicit ScreenWriterTest(bool bce = true) : caps_(Named(bce)), palette_(Ascii()) {}

  // The bytes of one frame.
  std::string Frame(bool whole = false) {
    writer_.ClearBytes();
    writer_.Frame(screen_, whole);
    return writer_.bytes();
  }

  Capabilities caps_;
  Palette palette_;
  ScreenWriter writer_{caps_, palette_};
  ScreenBuffer screen_;
};

TEST_F(ScreenWriterTest, AWholeFrameErasesInGreyWhereTheTerminalPaintsErases) {
  screen_.MoveCursor(3, 2);
  screen_.Put("Hi");
  EXPECT_EQ(Frame(true),
            "<sgr0><op><S0,0><csr 0,24><S0,57><clear>"  // grey on black is pair 57
            "<cup 1,2>Hi");
}

TEST_F(ScreenWriterTest, OnlyTheChangedCellsGoOutWithTheCheapestMove) {
  screen_.MoveCursor(1, 1);
  screen_.Put("abcdefghij");
  Frame(true);
  struct Step {
    const char* what;
    int x, y;
    const char* text;
    const char* bytes;
  };
  const Step steps[] = {
      {"nothing changed, the cursor stays", 0, 0, "", ""},
      {"a cell on the cursor's row: a column move", 3, 1, "C", "<hpa 2>C<hpa 10>"},
      {"two cells a few apart: the cells between are written again", 2, 1, "B", "<hpa 1>B"},
      {"another row: a full move", 5, 4, "x", "<cup 3,4>x<cup 0,10>"},
  };
  for (const Step& step : steps) {
    if (step.x == 2) {  // two changes on one row, the cells between unchanged
      screen_.MoveCursor(2, 1);
      screen_.Put("B");
      screen_.MoveCursor(6, 1);
      screen_.Put("F");
      screen_.MoveCursor(11, 1);
      EXPECT_EQ(Frame(), "<hpa 1>BCdeFghij") << step.what;
      continue;
    }
    if (step.x > 0) {
      screen_.MoveCursor(step.x, step.y);
      screen_.Put(step.text);
      screen_.MoveCursor(11, 1);
    }
    EXPECT_EQ(Frame(), step.bytes) << step.what;
  }
}

TEST_F(ScreenWriterTest, AColourChangeOnlyWhereTheOneInForceIsWrong) {
  Frame(true);
  screen_.MoveCursor(1, 3);
  screen_.SetForeground(15);
  screen_.SetBackground(1);
  screen_.Put("ab");
  screen_.SetForeground(7);
  screen_.SetBackground(0);
  screen_.Put("c");
  screen_.MoveCursor(1, 1);
  EXPECT_EQ(Frame(), "<cup 2,0><S1,58>ab<S0,57>c<cup 0,0>");
}

TEST_F(ScreenWriterTest, AScrolledScreenScrollsTheTerminal) {
  screen_.MoveCursor(1, 25);
  screen_.Put("last");
  Frame(true);
  screen_.Put(10);
  screen_.Put("new");
  // The terminal scrolls once; only the bottom row comes in.
  EXPECT_EQ(Frame(), "<hpa 0><ind>    new" + std::string(73, ' ') + "<cup 24,7>");
}

TEST_F(ScreenWriterTest, ATerminalOfTwentyFourRowsFollowsTheCursor) {
  writer_.SetSize({24, 80});
  screen_.MoveCursor(1, 1);
  screen_.Put("top");
  Frame(true);
  EXPECT_EQ(writer_.top(), 1);
  screen_.MoveCursor(1, 25);
  screen_.Put("z");
  // The rows move up one; the screen's row 25 comes in on the last row.
  EXPECT_EQ(Frame(), "<cup 23,0><ind>z" + std::string(79, ' ') + "<cup 23,1>");
  EXPECT_EQ(writer_.top(), 2);
}

TEST_F(ScreenWriterTest, TheBottomRightCellIsLeftWhereWritingItScrolls) {
  caps_.last_cell_scrolls = true;
  Frame(true);
  screen_.MoveCursor(79, 25);
  screen_.Put("yz");
  screen_.MoveCursor(1, 1);
  EXPECT_EQ(Frame(), "<cup 24,78>y<cup 0,0>");
}

TEST_F(ScreenWriterTest, TheNoticeIsCutAtTheTerminalsWidth) {
  writer_.SetSize({3, 10});
  const char* lines[] = {"Terminal too small", "Needs", "third", "fourth"};
  writer_.Notice(lines, 4);
  EXPECT_EQ(writer_.bytes(),
            "<sgr0><op><S0,0><csr 0,2><clear><cup 0,0>Terminal t<cup 1,0>Needs<cup 2,0>third");
}

class ScreenWriterWithoutColourEraseTest : public ScreenWriterTest {
 protected:
  ScreenWriterWithoutColourEraseTest() : ScreenWriterTest(false) {}
};

TEST_F(ScreenWriterWithoutColourEraseTest, AWholeFrameSendsTheGreyBlanks) {
  // An erase leaves the terminal's own colours, not grey on black: every
  // cell goes out.
  const std::string bytes = Frame(true);
  std::string expected = "<sgr0><op><S0,0><csr 0,24><clear><S0,57>" + std::string(80, ' ');
  for (int row = 1; row < 25; ++row) {
    expected += "<cup " + std::to_string(row) + ",0>" + std::string(80, ' ');
  }
  EXPECT_EQ(bytes, expected + "<cup 0,0>");
}

}  // namespace
}  // namespace platform
