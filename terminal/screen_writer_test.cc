#include "terminal/screen_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/screen_buffer.h"

namespace terminal {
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
    if (out != nullptr) *out += "<S" + std::to_string(attr) + "," + std::to_string(pair) + ">";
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

// Light grey on black is the terminal's own colours, as on a terminal
// without colours.
Palette Monochrome() {
  Palette palette = Ascii();
  palette.make_style = [](int fg, int bg) {
    return Palette::Style{fg >= 8 ? 1u : 0u, static_cast<int16_t>(fg == 7 && bg == 0 ? 0 : bg + 1),
                          true};
  };
  return palette;
}

// A terminal that carries out the named strings, erasing in the colours in
// force (bce) or in its own.
class Model {
 public:
  Model(int rows, bool bce) : rows_(rows), bce_(bce), grid_(rows) { Erase(0, 0, rows, 0); }

  void Feed(const std::string& bytes) {
    for (size_t i = 0; i < bytes.size(); ++i) {
      if (bytes[i] != '<') {
        Put(static_cast<unsigned char>(bytes[i]));
        continue;
      }
      const size_t end = bytes.find('>', i);
      const std::string token = bytes.substr(i + 1, end - i - 1);
      i = end;
      int a = 0, b = 0;
      if (token == "clear") {
        Erase(0, 0, rows_, 0);
        row_ = col_ = 0;
      } else if (token == "el") {
        Erase(row_, col_, row_ + 1, 0);
      } else if (token == "ed") {
        Erase(row_, col_, rows_, 0);
      } else if (token == "sgr0") {
        attr_ = 0;
        pair_ = 0;
      } else if (token == "op") {
        pair_ = 0;
      } else if (token == "ind") {
        if (row_ == rows_ - 1) {
          grid_.erase(grid_.begin());
          grid_.emplace_back();
          Erase(rows_ - 1, 0, rows_, 0);
        } else {
          ++row_;
        }
      } else if (token == "ri") {
        if (row_ == 0) {
          grid_.pop_back();
          grid_.emplace(grid_.begin());
          Erase(0, 0, 1, 0);
        } else {
          --row_;
        }
      } else if (std::sscanf(token.c_str(), "cup %d,%d", &a, &b) == 2) {
        row_ = a;
        col_ = b;
      } else if (std::sscanf(token.c_str(), "hpa %d", &a) == 1) {
        col_ = a;
      } else if (std::sscanf(token.c_str(), "S%d,%d", &a, &b) == 2) {
        attr_ = static_cast<uint32_t>(a);
        pair_ = static_cast<int16_t>(b);
      }
    }
  }
  // Where a cell does not show as wanted: a blank's colour is its pair's.
  std::vector<std::string> Wrong(Palette& palette, const platform::ScreenBuffer& screen,
                                 int top = 1) const {
    std::vector<std::string> wrong;
    for (int r = 0; r < std::min(rows_, platform::ScreenBuffer::kRows); ++r) {
      for (int x = 0; x < platform::ScreenBuffer::kColumns; ++x) {
        const Look want = palette.For(screen.At(x + 1, r + top));
        const Look& got = grid_[r][x];
        const bool same = want.ch == got.ch && want.pair == got.pair &&
                          (want.ch == U' ' || want.attr == got.attr);
        if (!same) wrong.push_back(std::to_string(x + 1) + "," + std::to_string(r + top));
      }
    }
    return wrong;
  }

 private:
  void Put(uint8_t c) {
    if (col_ < platform::ScreenBuffer::kColumns) grid_[row_][col_++] = {c, attr_, pair_, true};
  }
  void Erase(int row, int col, int end_row, int) {
    for (int r = row; r < end_row; ++r) {
      for (int x = r == row ? col : 0; x < platform::ScreenBuffer::kColumns; ++x) {
        grid_[r][x] = {U' ', 0, static_cast<int16_t>(bce_ ? pair_ : 0), true};
      }
    }
  }

  int rows_;
  bool bce_;
  std::vector<std::array<Look, platform::ScreenBuffer::kColumns>> grid_;
  int row_ = 0;
  int col_ = 0;
  uint32_t attr_ = 0;
  int16_t pair_ = 0;
};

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
  platform::ScreenBuffer screen_;
};

TEST_F(ScreenWriterTest, AWholeFrameErasesInGreyWhereTheTerminalPaintsErases) {
  screen_.MoveCursor(3, 2);
  screen_.Put("Hi");
  EXPECT_EQ(Frame(true),
            "<sgr0><op><csr 0,24><S0,57><clear>"  // grey on black is pair 57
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

TEST_F(ScreenWriterTest, AStepOrTwoLeftGoesAsTheTerminalsStepLeft) {
  caps_.move_left = "\b";
  screen_.MoveCursor(1, 1);
  screen_.Put("abcdefghij");
  Frame(true);
  struct Step {
    int write_at, cursor_at;
    const char* bytes;
  };
  const Step steps[] = {
      {5, 4, "<hpa 4>E\b\b"},     // two steps back to the cursor
      {9, 4, "<hpa 8>I<hpa 3>"},  // six steps: a column move
  };
  for (const Step& step : steps) {
    screen_.MoveCursor(step.write_at, 1);
    screen_.Put(std::string(1, static_cast<char>('A' + step.write_at - 1)));
    screen_.MoveCursor(step.cursor_at, 1);
    EXPECT_EQ(Frame(), step.bytes);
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
  // The row that came in is erased in the colours in force.
  EXPECT_EQ(Frame(), "<hpa 0><ind><el>    new");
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
  EXPECT_EQ(Frame(), "<cup 23,0><ind>z<el>");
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
            "<sgr0><op><csr 0,2><clear><cup 0,0>Terminal t<cup 1,0>Needs<cup 2,0>third");
}

class ScreenWriterWithoutColourEraseTest : public ScreenWriterTest {
 protected:
  ScreenWriterWithoutColourEraseTest() : ScreenWriterTest(false) {}
};

TEST_F(ScreenWriterWithoutColourEraseTest, AWholeFrameSendsTheGreyBlanks) {
  // An erase leaves the terminal's own colours, not grey on black: every
  // cell goes out.
  const std::string bytes = Frame(true);
  std::string expected = "<sgr0><op><csr 0,24><clear><S0,57>" + std::string(80, ' ');
  for (int row = 1; row < 25; ++row) {
    expected += "<cup " + std::to_string(row) + ",0>" + std::string(80, ' ');
  }
  EXPECT_EQ(bytes, expected + "<cup 0,0>");
}

// Screens as the programs change them: a menu drawn on a cleared screen, a
// loop's rows, back to the menu, a blue box, rows cleared to their end, a
// scroll at the bottom.
void Transition(platform::ScreenBuffer& s, int step) {
  s.SetForeground(7);
  s.SetBackground(0);
  switch (step) {
    case 0:
      s.Clear();
      for (int y = 3; y < 12; ++y) {
        s.MoveCursor(12, y);
        s.Put("Menu item line");
      }
      s.SetForeground(15);
      s.MoveCursor(4, 1);
      s.Put("(C) title");
      break;
    case 1:
      s.Clear();
      for (int y = 2; y < 20; ++y) {
        s.MoveCursor(1, y);
        for (int x = 0; x < 16; ++x) s.Put("1234 ");
      }
      break;
    case 2:
      s.SetBackground(1);
      s.SetForeground(14);
      for (int y = 8; y < 14; ++y) {
        s.MoveCursor(20, y);
        s.Put("   box in blue   ");
      }
      break;
    case 3:
      for (int y = 4; y < 18; y += 2) {
        s.MoveCursor(30, y);
        s.ClearToEol();
      }
      break;
    case 4:
      s.MoveCursor(1, 25);
      s.Put("last row");
      s.Put(10);
      s.Put("scrolled in");
      break;
    default:
      s.Clear();
      break;
  }
}

TEST(ScreenWriterEraseTest, EveryCellRightWithTheTerminalsOwnErasesWhereTheyFit) {
  struct Case {
    const char* what;
    bool bce;
    Palette (*palette)();
    bool erases;  // the terminal's erases may serve
  };
  const Case cases[] = {
      {"colours, erases paint the colours in force", true, Ascii, true},
      {"colours, erases leave the terminal's own colours", false, Ascii, false},
      {"no colours, grey on black is the terminal's own", false, Monochrome, true},
  };
  for (const Case& c : cases) {
    for (int rows : {25, 24, 30}) {
      SCOPED_TRACE(std::string(c.what) + ", " + std::to_string(rows) + " rows");
      const Capabilities caps = Named(c.bce);
      Palette palette = c.palette();
      ScreenWriter writer(caps, palette);
      writer.SetSize({rows, 80});
      Model terminal(rows, c.bce);
      platform::ScreenBuffer screen;
      size_t erases = 0;
      for (int step = 0; step < 7; ++step) {
        Transition(screen, step % 6);
        writer.ClearBytes();
        writer.Frame(screen, step == 0);
        const std::string& bytes = writer.bytes();
        terminal.Feed(bytes);
        const auto wrong = terminal.Wrong(palette, screen, writer.top());
        EXPECT_EQ(wrong, std::vector<std::string>{}) << "step " << step << ": " << bytes;
        for (size_t at = bytes.find("<el>"); at != std::string::npos;
             at = bytes.find("<el>", at + 1))
          ++erases;
        for (size_t at = bytes.find("<ed>"); at != std::string::npos;
             at = bytes.find("<ed>", at + 1))
          ++erases;
      }
      if (c.erases) {
        EXPECT_GT(erases, 0u);
      } else {
        EXPECT_EQ(erases, 0u) << "an erase would leave the terminal's own colours";
      }
    }
  }
}

TEST(ScreenWriterEraseTest, ACleanedScreenGoesOutAsAnEraseAndItsText) {
  const Capabilities caps = Named(true);
  Palette palette = Ascii();
  ScreenWriter writer(caps, palette);
  platform::ScreenBuffer screen;
  Transition(screen, 1);  // a screen full of numbers
  writer.Frame(screen, true);
  writer.ClearBytes();
  screen.Clear();
  screen.MoveCursor(12, 5);
  screen.Put("menu");
  writer.Frame(screen, false);
  // Everything from the first changed row erased at once, then the text.
  EXPECT_EQ(writer.bytes(), "<cup 1,0><ed><cup 4,11>menu");
}

// A terminal whose erases paint the colours in force ends a row in the
// terminal's own erase wherever the row's trailing blanks begin, in their
// colours (any blank look without an attribute), after the cells before
// them; the rest of the screen goes in one erase from the row whose blanks
// begin it when nothing but such blanks follow.
TEST(ScreenWriterEraseTest, TrailingBlanksGoAsAnEraseInTheirColours) {
  struct Case {
    const char* what;
    void (*change)(platform::ScreenBuffer&);
    const char* bytes;
  };
  const Case cases[] = {
      {"a row's start rewritten, its rest blanks in green",
       [](platform::ScreenBuffer& s) {
         s.MoveCursor(1, 3);
         s.Put("xyz");
         s.SetForeground(2);
         s.ClearToEol();
       },
       "<cup 2,0>xyz<S0,17><el>"},
      {"a change above, every row from the twelfth on cleared",
       [](platform::ScreenBuffer& s) {
         s.MoveCursor(1, 2);
         s.Put("X");
         for (int y = 12; y < 20; ++y) {
           s.MoveCursor(1, y);
           s.ClearToEol();
         }
       },
       "<cup 1,0>X<cup 11,0><ed>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Capabilities caps = Named(true);
    Palette palette = Ascii();
    ScreenWriter writer(caps, palette);
    Model terminal(25, true);
    platform::ScreenBuffer screen;
    Transition(screen, 1);  // rows 2 to 19 full of numbers
    writer.Frame(screen, true);
    terminal.Feed(writer.bytes());
    writer.ClearBytes();
    c.change(screen);
    screen.SetForeground(7);
    screen.MoveCursor(1, 1);
    writer.Frame(screen, false);
    terminal.Feed(writer.bytes());
    EXPECT_EQ(writer.bytes(), std::string(c.bytes) + "<cup 0,0>");
    EXPECT_EQ(terminal.Wrong(palette, screen), std::vector<std::string>{});
  }
}

}  // namespace
}  // namespace terminal
