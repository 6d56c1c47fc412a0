/*
 * Checks the console operations through the free functions the programs call, against a test
 * screen driven by a virtual clock. The fixture installs its screen before each test body runs.
 * Output tests compare the text left on the screen, and key tests script keys at set times, then
 * check what is read and where the clock stands.
 */
#include "platform/console.h"

#include <gtest/gtest.h>

#include "testing/test_screen.h"

namespace platform {
namespace {

class ConsoleTest : public ::testing::Test {
 protected:
  ConsoleTest() : screen_(clock_) { InstallConsole(&screen_); }
  // Reads row 1 up to the column before the cursor, so padding blanks count in the comparison.
  std::string Written() { return screen_.Text(1, 1, screen_.screen().cursor_x() - 1); }

  // Declared before screen_, whose constructor takes it: members are built in declaration order.
  VirtualClock clock_;
  test_support::TestScreen screen_;
};

TEST_F(ConsoleTest, WriteIntAlignsRight) {
  struct Case {
    int32_t value;
    int width;
    const char* text;
  } cases[] = {
      {1000, 5, " 1000"}, {7, 0, "7"},   {-5, 4, "  -5"}, {12345, 3, "12345"},
      {0, 3, "  0"},      {-1, 0, "-1"}, {16, 2, "16"},   {INT32_MIN, 0, "-2147483648"},
  };
  for (const Case& c : cases) {
    ClearScreen();
    WriteInt(c.value, c.width);
    EXPECT_EQ(Written(), c.text) << c.value << " in " << c.width;
  }
}

TEST_F(ConsoleTest, WriteFixedRoundsToItsDecimals) {
  struct Case {
    double value;
    int width;
    int decimals;
    const char* text;
  } cases[] = {
      {1000 * 0.00122, 8, 3, "   1.220"},
      {-2048 * 0.00122, 8, 3, "  -2.499"},
      {2047 * 0.00122, 6, 3, " 2.497"},
      {4095 * 0.00122, 6, 3, " 4.996"},
      {0.0, 8, 3, "   0.000"},
      {990000.0 / 24000, 4, 0, "  41"},
      {990000.0 / 3, 4, 0, "330000"},
      {-0.0001, 6, 3, " 0.000"},  // no "-0.000"
      {2.5, 0, 1, "2.5"},
  };
  for (const Case& c : cases) {
    ClearScreen();
    WriteFixed(c.value, c.width, c.decimals);
    EXPECT_EQ(Written(), c.text) << c.value;
  }
}

TEST_F(ConsoleTest, NewLineGoesToColumnOneOfTheNextRow) {
  MoveCursor(40, 3);
  NewLine();
  EXPECT_EQ(screen_.screen().cursor_x(), 1);
  EXPECT_EQ(screen_.screen().cursor_y(), 4);
}

TEST_F(ConsoleTest, AKeyStaysQueuedWhileALoopPolls) {
  screen_.Type("k", 50);
  int polls = 0;
  while (!KeyAvailable()) {
    SleepMs(20);
    ++polls;
  }
  EXPECT_EQ(polls, 3);  // 0, 20, 40 ms: not yet; 60 ms: there
  EXPECT_TRUE(KeyAvailable());
  EXPECT_EQ(ReadKey(), 'k');
  // Taking a key that already waits moves no time.
  EXPECT_EQ(clock_.now_ms(), 60u);
}

TEST_F(ConsoleTest, ReadKeyWaitsForTheNextKeyOnTheClock) {
  screen_.Type("a", 5);
  screen_.Type("b", 700);
  EXPECT_EQ(ReadKey(), 'a');
  EXPECT_EQ(ReadKey(), 'b');
  // Typing times count from the clock's start, not from the previous key: 700, not 705.
  EXPECT_EQ(clock_.now_ms(), 700u);
  EXPECT_THROW(ReadKey(), test_support::KeyScriptEnded);
}

// The loop never sleeps, so it can end only if polling itself moves the clock on.
TEST_F(ConsoleTest, ABusyPollLoopReachesAFutureKey) {
  screen_.Type("x", 1000);
  while (!KeyAvailable()) {
  }
  EXPECT_EQ(ReadKey(), 'x');
}

TEST_F(ConsoleTest, ExtendedKeyComesAsZeroAndScanCode) {
  screen_.TypeExtended(59);
  EXPECT_EQ(ReadKey(), 0);
  // After the 0 is taken, the scan code must still be waiting as a key of its own.
  EXPECT_TRUE(KeyAvailable());
  EXPECT_EQ(ReadKey(), 59);
}

}  // namespace
}  // namespace platform
