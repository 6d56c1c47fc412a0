// The whole program against the simulated card, on one virtual clock.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "aiotest/startup_menu.h"
#include "platform/ports.h"
#include "testing/recording_ports.h"
#include "testing/sim_rig.h"
#include "testing/test_screen.h"

namespace aiotest {
namespace {

TEST(SimulatedCardTest, ChannelShowsWhatTheCardConverts) {
  struct Case {
    const char* what;
    sim::InputRange range;
    const char* keys;  // the script ends while the channel is being shown
    const char* row14;
  };
  const Case cases[] = {
      {"the D/A output set to 1000, read on input 16", sim::InputRange::kUnipolar, "0u61000\r116\r",
       "Kanal: 16      N = 1000   Napeti =   1.220 V"},
      {"-1 V on input 1 in the bipolar range", sim::InputRange::kBipolar, "0b11\r",
       "Kanal:  1      N = 1229   Napeti =  -0.999 V"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    sim::BenchSetup setup = sim::BenchSetup::Default();
    setup.cards[0].range = c.range;
    test_support::TestRig rig(setup);
    rig.bench.card(0).set_input_volts(1, -1.0);
    rig.screen.Type(c.keys);
    EXPECT_THROW(Main(), test_support::KeyScriptEnded);
    EXPECT_EQ(rig.screen.Text(10, 14, 44), c.row14) << rig.screen.Dump();
  }
}

TEST(SimulatedCardTest, AllChannelsShowTheBenchInputs) {
  test_support::TestRig rig;
  rig.screen.Type("0u2");
  EXPECT_THROW(Main(), test_support::KeyScriptEnded);             // after the first sweep
  EXPECT_EQ(rig.screen.Text(1, 13, 19), "Kan.  1 Zm.  0.000V");   // 0 V
  EXPECT_EQ(rig.screen.Text(21, 13, 19), "Kan.  2 Zm.  0.500V");  // 0.5 V is code 410
  EXPECT_EQ(rig.screen.Text(41, 15, 19), "Kan. 11 Zm.  4.996V");  // 5 V clamps to 4095
  EXPECT_EQ(rig.screen.Text(1, 16, 19), "Kan. 13 Zm.  1.233V");   // 1.234 V is code 1011
  EXPECT_EQ(rig.bench.card(0).mux_channel(), 15);
}

TEST(SimulatedCardTest, IoLinesShowTheLoopedBackByte) {
  test_support::TestRig rig;
  rig.screen.Type("0u4");
  rig.screen.Type("x", 5);
  EXPECT_THROW(Main(), test_support::KeyScriptEnded);  // back at the menu, which drops "x"
  const std::string row = rig.screen.Text(10, 18, 44);
  int written = -1, read_back = -1;
  ASSERT_EQ(
      std::sscanf(row.c_str(), "Testovani HW Output/Input linek %d / %d", &written, &read_back), 2)
      << row;
  EXPECT_GT(written, 0);
  EXPECT_EQ(read_back, written);
  EXPECT_EQ(rig.bench.card(0).digital_outputs(), written);
}

TEST(SimulatedCardTest, RampsLeaveTheTopCode) {
  for (const char* keys : {"0u7x", "0u8x"}) {
    SCOPED_TRACE(keys);
    test_support::TestRig rig;
    rig.screen.Type(keys);
    EXPECT_THROW(Main(), test_support::KeyScriptEnded);  // the menu took and dropped "x"
    const sim::VeltrixCard& card = rig.bench.card(0);
    if (keys[2] == '7') {
      EXPECT_EQ(card.dac_code(), 4095);
    } else {
      EXPECT_EQ(card.trial_code(), 4095);
      EXPECT_EQ(card.mux_channel(), 0);
    }
  }
}

// With 1 us per bus cycle a conversion lasts 39 us, and TickCount costs no bus
// time; the window runs 18 ticks from the first edge.
TEST(SimulatedCardTest, ConversionTimeFollowsTheBusCycle) {
  test_support::TestRig rig;  // BenchSetup::Default: 1 us per access
  test_support::RecordingPorts ports(&rig.bench.ports());
  platform::InstallPorts(&ports);
  rig.screen.Type("0u3");
  EXPECT_THROW(Main(), test_support::KeyScriptEnded);

  constexpr uint64_t kConversionNs = 39 * 1000;
  constexpr uint64_t kWindowNs = 18 * platform::kTickNs;
  // The first conversion whose end reaches the window's end stops the count.
  constexpr uint64_t kConversions = (kWindowNs + kConversionNs - 1) / kConversionNs;
  static_assert(kConversions == 25350);
  EXPECT_EQ(ports.accesses().size(), 1 + 39 * kConversions);  // 1: the start-up's zero

  // 990000 / 25350 = 39.05 us.
  EXPECT_EQ(rig.screen.Text(10, 22, 33), "Doba jednoho prevodu je:   39\xE6sec");
}

}  // namespace
}  // namespace aiotest
