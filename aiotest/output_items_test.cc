#include "aiotest/output_items.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "testing/aiotest_fixture.h"

namespace aiotest {
namespace {

class OutputItemsTest : public test_support::ProgramTest {};

TEST_F(OutputItemsTest, IoLinesFirstLineShowsCountZeroAndTheByteReadBack) {
  EXPECT_THROW(TestIoLines(), test_support::KeyScriptEnded);  // the first key poll
  EXPECT_TRUE(Cells(50, 7, "Zapis + cteni I/O..", 10, 0));
  EXPECT_TRUE(Cells(50, 8, "Ukonceni -> cokoli", 10, 0));
  EXPECT_TRUE(Cells(10, 18, "Testovani HW Output/Input linek   0 /   0   ", 9, 0));
  EXPECT_THAT(ports_.accesses(),
              testing::ElementsAre(test_support::Out(0x230, 0), test_support::In(0x230, 0)));
}

TEST_F(OutputItemsTest, IoLinesCountWrapsAfter255AndTheStopKeyIsTaken) {
  read_ns_ = 1000;  // one read per count: 1000 counts before the key at 1 ms
  screen_.Type("k", 1);
  TestIoLines();

  const std::vector<uint8_t> writes = ports_.WritesTo(0x230);
  ASSERT_GT(writes.size(), 300u);
  for (size_t i = 0; i < writes.size(); ++i) ASSERT_EQ(writes[i], i % 256) << i;
  const int last = static_cast<int>((writes.size() - 1) % 256);
  char line[64];
  std::snprintf(line, sizeof line, "Testovani HW Output/Input linek %3d / %3d   ", last, last);
  EXPECT_TRUE(Cells(10, 18, line, 9, 0));
  EXPECT_EQ(MenuKey, 'k');
  EXPECT_EQ(screen_.keys_left(), 0u);
  EXPECT_EQ(screen_.Row(7), "");
  EXPECT_EQ(screen_.Row(8), "");
  EXPECT_EQ(screen_.screen().foreground(), 7);
}

TEST_F(OutputItemsTest, DacEntryTakesOnly0To4095) {
  struct Case {
    const char* keys;
    bool accepted;
    std::vector<uint8_t> dac_writes;
  };
  const Case cases[] = {
      {"0\r", true, {0x00, 0x40}},
      {"4095\r", true, {0x3F, 0x7F}},
      {"1000\r", true, {0x28, 0x4F}},
      {"4096\r", false, {}},
      {"-1\r", false, {}},
      // Refused whole, whatever their low 16 bits would read as.
      {"65536\r", false, {}},
      {"69631\r", false, {}},
      {"-61441\r", false, {}},
      {"2147483647\r", false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    ClearPorts();
    ClearScreen();
    screen_.Type(c.keys);
    if (c.accepted) {
      EnterDacData();
      EXPECT_EQ(screen_.Text(24, 11, 5), " N = ");
    } else {
      EXPECT_THROW(EnterDacData(), test_support::KeyScriptEnded);
      // Asked again on the same row, the refused entry erased.
      EXPECT_EQ(screen_.Row(11), std::string(23, ' ') + " N =");
      EXPECT_EQ(CursorX(), 29);
      EXPECT_EQ(CursorY(), 11);
    }
    EXPECT_EQ(ports_.WritesTo(0x233), c.dac_writes);
    EXPECT_EQ(ports_.accesses().size(), c.dac_writes.size());
  }
}

TEST_F(OutputItemsTest, DacEntryKeepsTheAcceptedEntryOnItsRow) {
  screen_.Type("4096\r123\r");
  EnterDacData();
  EXPECT_EQ(screen_.Row(11), std::string(23, ' ') + " N = 123");
  EXPECT_EQ(MenuKey, 0);
}

// Each pass runs all 4096 codes; a key is looked at only after a pass and
// stays in the queue. A key typed later than the first pass lets a second
// pass run (the poll loop then jumps the virtual clock to it).
TEST_F(OutputItemsTest, RampsRunWholePassesAndLeaveTheirKeyQueued) {
  struct Ramp {
    const char* what;
    void (*run)();
    // The writes of one pass to CardBase+1..+3, in order.
    std::function<std::vector<test_support::PortAccess>()> pass;
  };
  const Ramp ramps[] = {
      {"RampDac", RampDac,
       [] {
         std::vector<test_support::PortAccess> w;
         for (int code = 0; code < 4096; ++code) {
           w.push_back(test_support::Out(0x233, code & 0x3F));
           w.push_back(test_support::Out(0x233, (code >> 6) | 0x40));
         }
         return w;
       }},
      {"RampTrialCode", RampTrialCode,
       [] {
         std::vector<test_support::PortAccess> w;
         for (int code = 0; code < 4096; ++code) {
           w.push_back(test_support::Out(0x231, code & 0xFF));
           w.push_back(test_support::Out(0x232, code >> 8));
         }
         return w;
       }},
  };
  for (const Ramp& ramp : ramps) {
    for (int key_at_ms : {0, 1}) {
      SCOPED_TRACE(testing::Message() << ramp.what << ", key at " << key_at_ms << " ms");
      ClearPorts();
      test_support::TestScreen screen(clock_);
      platform::InstallConsole(&screen);
      screen.Type("6", clock_.now_ms() + key_at_ms);
      ramp.run();
      std::vector<test_support::PortAccess> expected = ramp.pass();
      if (key_at_ms > 0) {
        const std::vector<test_support::PortAccess> again = ramp.pass();
        expected.insert(expected.end(), again.begin(), again.end());
      }
      EXPECT_EQ(ports_.accesses(), expected);
      EXPECT_EQ(screen.keys_left(), 1u);
      EXPECT_EQ(screen.Dump(), std::string(25, '\n'));
    }
  }
  platform::InstallConsole(&screen_);
}

}  // namespace
}  // namespace aiotest
