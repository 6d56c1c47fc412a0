/*
 * Runs the three analog menu items against simulated ports, a scripted keyboard and a screen whose
 * cells can be read back. A test puts codes into input_codes_, where index 0 is channel 1, queues
 * keys, runs the item and compares text, colours, MenuKey and the port log. An item that meets its
 * stop key returns and has cleaned up its rows; one that outlives the script is left through
 * KeyScriptEnded, with its last output still on the screen. Port accesses accumulate, so tests
 * that run an item repeatedly and inspect the log call ClearPorts between runs.
 */
#include "aiotest/analog_items.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/aiotest_fixture.h"

namespace aiotest {
namespace {

class AnalogItemsTest : public test_support::ProgramTest {
 protected:
  // A known starting key lets a test tell whether the item wrote MenuKey: entering 0 at once must
  // leave '1' in place.
  AnalogItemsTest() { MenuKey = '1'; }
  // The multiplexer channel of each conversion, from its three selecting writes.
  std::vector<int> ConvertedChannels() const {
    std::vector<int> channels;
    const auto& log = ports_.accesses();
    // One conversion is 39 accesses, so every 39th entry is the first write of a conversion, with
    // the channel in its upper four bits. This holds only while the log contains nothing but whole
    // conversions.
    for (size_t i = 0; i < log.size(); i += 39) channels.push_back(log[i].value >> 4);
    return channels;
  }
};

// The script ends while the measurement polls for a key, so row 14 still
// shows the first measurement.
TEST_F(AnalogItemsTest, OneChannelShowsCodeAndVolts) {
  struct Case {
    bool unipolar;
    uint16_t code;
    const char* row14;
  };
  // Bipolar codes are taken relative to 2048: 1000 gives (1000 - 2048) * 0.00122 = -1.27856, shown
  // as -1.279.
  const Case cases[] = {
      {true, 1000, "N = 1000   Napeti =   1.220 V"},
      {true, 0, "N =    0   Napeti =   0.000 V"},
      {true, 4095, "N = 4095   Napeti =   4.996 V"},
      {false, 0, "N =    0   Napeti =  -2.499 V"},
      {false, 2048, "N = 2048   Napeti =   0.000 V"},
      {false, 4095, "N = 4095   Napeti =   2.497 V"},
      {false, 1000, "N = 1000   Napeti =  -1.279 V"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.code << (c.unipolar ? " unipolar" : " bipolar"));
    UnipolarMode = c.unipolar;
    input_codes_[15] = c.code;
    screen_.Type("16\r");
    EXPECT_THROW(TestOneChannel(), test_support::KeyScriptEnded);
    EXPECT_TRUE(Cells(10, 14, "Kanal: 16", 7, 0));
    EXPECT_TRUE(Cells(25, 14, c.row14, 7, 0));
    EXPECT_TRUE(Cells(50, 8, "Ukonceni -> cokoli", 10, 0));
    EXPECT_TRUE(Cells(14, 12, "Zadej cislo kanalu 1..16 (0 - konec testu)", 7, 0));
  }
}

// Only 0 ends and 1 to 16 measure; any other number asks again without
// measuring, however its low bits read (257, 256, 65537).
TEST_F(AnalogItemsTest, OneChannelEntries) {
  enum Outcome { kEnds, kAsksAgain, kMeasuresChannel1 };
  struct Case {
    const char* entry;
    Outcome outcome;
  };
  const Case cases[] = {
      {"0\r", kEnds},
      {"-0\r", kEnds},
      {"256\r", kAsksAgain},
      {"65536\r", kAsksAgain},
      {"17\r", kAsksAgain},
      {"-1\r", kAsksAgain},
      {"-255\r", kAsksAgain},
      {"257\r", kAsksAgain},
      {"65537\r", kAsksAgain},
      {"2147483647\r", kAsksAgain},
      {"1\r", kMeasuresChannel1},
      {"+1\r", kMeasuresChannel1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    // All entries share one fixture object, so the port log, screen and MenuKey are reset;
    // otherwise a measurement or text from one entry would count for the next.
    ClearPorts();
    ClearScreen();
    MenuKey = '1';
    screen_.Type(c.entry);
    if (c.outcome == kEnds) {
      TestOneChannel();
      EXPECT_EQ(MenuKey, '1');
      EXPECT_EQ(screen_.Row(12), "");
      EXPECT_EQ(screen_.Row(14), "");
      EXPECT_TRUE(ports_.accesses().empty());
      continue;
    }
    EXPECT_THROW(TestOneChannel(), test_support::KeyScriptEnded);
    if (c.outcome == kAsksAgain) {
      EXPECT_TRUE(ports_.accesses().empty());
      EXPECT_EQ(screen_.Row(14), "");
      // The prompt stands again with its entry field emptied.
      EXPECT_TRUE(Cells(56, 12, " : ", 15, 1));
      EXPECT_EQ(screen_.Text(59, 12, 4), "    ");
      EXPECT_EQ(CursorX(), 58);
      EXPECT_EQ(CursorY(), 12);
    } else {
      // Exactly one conversion: the script runs out at the first key poll after it. Channel 1 is
      // multiplexer channel 0.
      EXPECT_THAT(ConvertedChannels(), testing::ElementsAre(0));
      EXPECT_EQ(screen_.Text(10, 14, 9), "Kanal:  1");
    }
  }
}

TEST_F(AnalogItemsTest, OneChannelRepeatsUntilAKeyAndCleansUp) {
  input_codes_[4] = 1234;
  screen_.Type("5\r");
  screen_.Type("x", 100);  // five measurements 20 ms apart pass first
  // The x only ends the measurement and the prompt returns, so a 0 is needed for TestOneChannel to
  // return and clear its rows.
  screen_.Type("0\r", 100);
  TestOneChannel();
  EXPECT_THAT(ConvertedChannels(), testing::ElementsAre(4, 4, 4, 4, 4));
  EXPECT_EQ(MenuKey, 'x');
  EXPECT_EQ(screen_.Row(8), "");
  EXPECT_EQ(screen_.Row(12), "");
  EXPECT_EQ(screen_.Row(14), "");
}

// A function key stops with its 0; its scan code is the next key read (here
// the channel prompt's entry, echoed there).
TEST_F(AnalogItemsTest, FunctionKeyStopsWithZeroAndLeavesItsScanCode) {
  screen_.Type("5\r");
  screen_.TypeExtended(0x3B, 50);
  EXPECT_THROW(TestOneChannel(), test_support::KeyScriptEnded);
  EXPECT_EQ(MenuKey, 0);
  EXPECT_EQ(screen_.At(58, 12).ch, 0x3B);

  ClearPorts();
  // Replaces the 0 left by the first half, so the 0 expected below must come from TestAllChannels.
  MenuKey = '2';
  screen_.TypeExtended(0x44, 0);
  TestAllChannels();
  EXPECT_EQ(MenuKey, 0);
  EXPECT_EQ(screen_.keys_left(), 1u);
  EXPECT_EQ(ReadKey(), 0x44);
}

TEST_F(AnalogItemsTest, AllChannelsGrid) {
  // Steps of 273 spread the inputs evenly over the whole range, as 15 * 273 = 4095. Channel 15
  // gets 3822, which in bipolar mode is 1774 * 0.00122 = 2.164 V.
  for (int i = 0; i < 16; ++i) input_codes_[i] = static_cast<uint16_t>(i * 273);
  struct Cell {
    bool unipolar;
    int x, y;
    const char* text;
  };
  const Cell cells[] = {
      {true, 1, 13, "Kan.  1 Zm.  0.000V"},   {true, 21, 13, "Kan.  2 Zm.  0.333V"},
      {true, 61, 13, "Kan.  4 Zm.  0.999V"},  {true, 1, 14, "Kan.  5 Zm.  1.332V"},
      {true, 61, 16, "Kan. 16 Zm.  4.996V"},  {false, 1, 13, "Kan.  1 Zm. -2.499V"},
      {false, 41, 16, "Kan. 15 Zm.  2.164V"}, {false, 61, 16, "Kan. 16 Zm.  2.497V"},
  };
  for (bool unipolar : {true, false}) {
    SCOPED_TRACE(unipolar ? "unipolar" : "bipolar");
    UnipolarMode = unipolar;
    ClearPorts();
    EXPECT_THROW(TestAllChannels(), test_support::KeyScriptEnded);  // polls after the first sweep
    EXPECT_THAT(ConvertedChannels(),
                testing::ElementsAre(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15));
    for (const Cell& c : cells) {
      if (c.unipolar == unipolar) {
        EXPECT_TRUE(Cells(c.x, c.y, c.text, 7, 0));
      }
    }
    EXPECT_EQ(screen_.Text(20, 13, 1), " ");  // cells are 19 wide, 20 apart
    EXPECT_TRUE(Cells(50, 8, "Ukonceni -> cokoli", 10, 0));
  }
}

TEST_F(AnalogItemsTest, KeyWaitingBeforeAllChannelsLetsOneSweepRun) {
  // The key is there before the item starts, but the loop polls only after a sweep, so sixteen
  // conversions still happen.
  screen_.Type("q");
  TestAllChannels();
  EXPECT_EQ(conversions(), 16u);
  EXPECT_EQ(MenuKey, 'q');
  EXPECT_EQ(screen_.keys_left(), 0u);
  for (int row = 13; row <= 16; ++row) EXPECT_EQ(screen_.Row(row), "") << row;
  EXPECT_EQ(screen_.Row(8), "");
  EXPECT_EQ(screen_.screen().foreground(), 7);
}

TEST_F(AnalogItemsTest, AllChannelsSweepsOncePerMillisecondUntilAKey) {
  // Each sweep is followed by a 1 ms sleep and a poll, so the tenth poll is the first to find the
  // key due at 10 ms.
  screen_.Type("q", 10);
  TestAllChannels();
  EXPECT_EQ(conversions(), 10u * 16);
}

// The tick count as a script over the conversions counted since the first
// edge: it rises in steps through the window and shows end_tick after the
// window_end'th conversion (later, start + 19, so that a loop that misses
// end_tick still stops).
TEST_F(AnalogItemsTest, ConversionTimeCountsOverTheTickWindow) {
  struct Case {
    const char* what;
    uint16_t start;
    uint32_t window_end;
    uint16_t end_tick;
    const char* figure;
  };
  // The one-conversion row gives the window as 990000 microseconds, so 24000 conversions show
  // 990000 / 24000 = 41.25 as 41. The normal end tick is start + 19, the edge plus 18 ticks; from
  // 65530 that wraps to 13. The rows from 65536 conversions up catch a 16-bit counter, which would
  // hold 0 or 4464.
  const Case cases[] = {
      {"24000 conversions", 100, 24000, 119, "  41"},
      {"tick count wrapping inside the window", 65530, 24000, 13, "  41"},
      {"one conversion", 100, 1, 119, "990000"},
      {"more than 16 bits of conversions", 100, 70000, 119, "  14"},
      {"exactly 65536 conversions", 100, 65536, 119, "  15"},
      {"tick count jumping past the target", 100, 24000, 300, "  41"},
      {"tick count jumping back before the start", 100, 500, 50, "1980"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ClearPorts();
    ClearScreen();
    MenuKey = '3';
    int polls_before_edge = 0;
    bool edge = false;
    uint64_t at_edge = 0;
    // The first three looks return the start value and the fourth is the edge, where the
    // conversions made so far are noted.
    ports_.on_tick = [&]() -> uint16_t {
      if (!edge) {
        // The start value, then two more looks before the edge.
        if (++polls_before_edge < 4) return c.start;
        edge = true;
        at_edge = conversions();
        return c.start + 1;
      }
      const uint64_t n = conversions() - at_edge;
      // As n stays below window_end, the quotient is at most 16 and the tick at most start + 17,
      // short of the end. Halfway through 24000 from 100 it is 100 + 1 + 8 = 109. The cast wraps
      // the sum to 16 bits like the tick count itself.
      if (n < c.window_end) return static_cast<uint16_t>(c.start + 1 + n * 17 / c.window_end);
      if (n == c.window_end) return c.end_tick;
      return c.start + 19;
    };
    TestConversionTime();
    EXPECT_EQ(at_edge, 0u) << "converted before the first tick edge";
    // With no conversion before the edge, the total is the window's own count, so one conversion
    // too many or too few fails here even where the rounded figure would hide it.
    EXPECT_EQ(conversions(), c.window_end);
    // The byte E6 is 230, the item's micro sign; the escape ends there because s is not a hex
    // digit.
    EXPECT_TRUE(
        Cells(10, 22, std::string("Doba jednoho prevodu je: ") + c.figure + "\xE6sec", 13, 0));
    EXPECT_TRUE(Cells(50, 8, "Merim dobu prevodu..", 10, 0));
    EXPECT_EQ(MenuKey, '3');
    EXPECT_EQ(screen_.screen().foreground(), 7);
    EXPECT_THAT(ConvertedChannels(), testing::Each(0));
  }
}

}  // namespace
}  // namespace aiotest
