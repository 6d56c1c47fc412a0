#include "platform/line_input.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/console.h"
#include "platform/key_codes.h"
#include "testing/test_screen.h"

namespace platform {
namespace {

class LineInputTest : public ::testing::Test {
 protected:
  LineInputTest() : screen_(clock_) { InstallConsole(&screen_); }
  VirtualClock clock_;
  test_support::TestScreen screen_;
};

TEST_F(LineInputTest, ReadsWordsAsNumbers) {
  struct Case {
    const char* typed;
    int32_t value;
  } cases[] = {
      {"5", 5},
      {"  12", 12},
      {"-1", -1},
      {"+7", 7},
      {"0000257", 257},
      {"2147483647", 2147483647},
      {"-2147483648", INT32_MIN},
      {"2147483648", LineInput::kInvalidEntry},  // beyond 32 bits
      {"99999999999999999999", LineInput::kInvalidEntry},
      {"abc", LineInput::kInvalidEntry},
      {"12x", LineInput::kInvalidEntry},
      {"-", LineInput::kInvalidEntry},
      {"--3", LineInput::kInvalidEntry},
  };
  for (const Case& c : cases) {
    screen_.Type(c.typed);
    screen_.TypeKey(kEnterKey);
    EXPECT_EQ(ReadLineInt(), c.value) << c.typed;
  }
}

TEST_F(LineInputTest, EchoesAtTheCursorAndEndsOnTheNextRow) {
  MoveCursor(58, 12);
  SetForeground(15);
  SetBackground(1);
  screen_.Type("16\r");
  EXPECT_EQ(ReadLineInt(), 16);
  EXPECT_EQ(screen_.Text(58, 12, 2), "16");
  EXPECT_EQ(screen_.At(59, 12), (Cell{'6', 15, 1}));
  EXPECT_EQ(screen_.screen().cursor_x(), 1);
  EXPECT_EQ(screen_.screen().cursor_y(), 13);
}

TEST_F(LineInputTest, BackspaceTakesBackTheLastCharacter) {
  MoveCursor(70, 4);
  screen_.Type("12");
  screen_.TypeKey(kBackspaceKey);
  screen_.Type("5");
  screen_.TypeKey(kBackspaceKey);
  screen_.TypeKey(kBackspaceKey);
  screen_.TypeKey(kBackspaceKey);  // nothing left to take back
  screen_.Type("3\r");
  EXPECT_EQ(ReadLineInt(), 3);
  EXPECT_EQ(screen_.Text(70, 4, 3), "3  ");
}

TEST_F(LineInputTest, EmptyLineWaitsOnTheNextRow) {
  MoveCursor(58, 12);
  screen_.Type("\r  \r7\r");
  EXPECT_EQ(ReadLineInt(), 7);
  EXPECT_EQ(screen_.At(1, 14).ch, '7');
}

TEST_F(LineInputTest, RestOfLineStaysPending) {
  screen_.Type("5 17 x\r");
  EXPECT_EQ(ReadLineInt(), 5);
  EXPECT_EQ(ReadLineInt(), 17);
  EXPECT_EQ(ReadLineInt(), LineInput::kInvalidEntry);
  EXPECT_EQ(screen_.keys_left(), 0u);
  screen_.Type("9\r");
  EXPECT_EQ(ReadLineInt(), 9);  // a new line once the old one is used up
}

TEST_F(LineInputTest, KeysThatAreNotTextAreDropped) {
  MoveCursor(10, 10);
  screen_.TypeKey(27);        // Esc
  screen_.TypeExtended(59);   // F1: 0 and its scan code
  screen_.TypeExtended('1');  // a scan code that looks like a digit
  screen_.TypeKey(3);         // Ctrl+C as a key
  screen_.TypeKey(230);       // a byte above ASCII
  screen_.Type("4\r");
  EXPECT_EQ(ReadLineInt(), 4);
  EXPECT_EQ(screen_.Text(10, 10, 3), "4  ");
}

TEST_F(LineInputTest, EntryNeverRunsPastTheEndOfItsRow) {
  MoveCursor(70, 4);
  std::string paste(10000, '9');
  screen_.Type(paste);
  screen_.Type("\r");
  EXPECT_EQ(ReadLineInt(), LineInput::kInvalidEntry);
  EXPECT_EQ(screen_.Text(70, 4, 11), "99999999999");
  EXPECT_EQ(screen_.Row(5), "");  // nothing spilled into the next row
  // A short entry field still holds a full number elsewhere.
  MoveCursor(29, 11);
  screen_.Type("4095\r");
  EXPECT_EQ(ReadLineInt(), 4095);
}

TEST_F(LineInputTest, EntryCutShortByItsFieldIsInvalid) {
  // The field at column 70 holds 11 characters.
  struct Case {
    const char* typed;
    std::vector<int32_t> values;  // read one after the other
  } cases[] = {
      {"0000000000000000000000000000000000000005", {LineInput::kInvalidEntry}},
      {"000000000012", {LineInput::kInvalidEntry}},
      {"00000000012", {12}},  // exactly fills the field
      {"5 000000000012", {5, LineInput::kInvalidEntry}},
      {"5          7", {5, LineInput::kInvalidEntry}},  // the cut falls in the blanks
      {"000000000012\b\b5", {5}},                       // Backspace: the field shows what is read
  };
  for (const Case& c : cases) {
    MoveCursor(70, 4);
    screen_.Type(c.typed);
    screen_.TypeKey(kEnterKey);
    for (int32_t value : c.values) EXPECT_EQ(ReadLineInt(), value) << c.typed;
    screen_.Type("9\r");
    EXPECT_EQ(ReadLineInt(), 9) << c.typed << ": nothing of the line is left over";
  }
}

}  // namespace
}  // namespace platform
