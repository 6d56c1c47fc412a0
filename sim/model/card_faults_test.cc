#include "sim/model/card_faults.h"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/virtual_clock.h"
#include "sim/model/veltrix_card.h"
#include "testing/card_on_bus.h"

namespace sim {
namespace {

TEST(StuckBitsTest, HoldTheirBitsAndPassTheRest) {
  struct Case {
    std::vector<StuckBit> bits;
    uint16_t in;
    uint16_t out;
  };
  const Case cases[] = {
      {{}, 0x0A5, 0x0A5},
      {{{0, 1}}, 0x000, 0x001},
      {{{0, 1}}, 0x001, 0x001},
      {{{11, 0}}, 0xFFF, 0x7FF},
      {{{11, 0}, {0, 1}, {5, 1}}, 0x800, 0x021},
      {{{3, 0}, {3, 1}}, 0x000, 0x008},  // the last level given holds
  };
  for (const Case& c : cases) {
    EXPECT_EQ(StuckBits(c.bits, 12).Apply(c.in), c.out) << std::hex << c.in;
  }
  EXPECT_FALSE(StuckBits({}, 12).any());
  EXPECT_TRUE(StuckBits({{2, 0}}, 12).any());
}

TEST(StuckBitsTest, RefuseBitsOutsideTheWidthAndOtherLevels) {
  EXPECT_THROW(StuckBits({{12, 0}}, 12), std::invalid_argument);
  EXPECT_THROW(StuckBits({{8, 0}}, 8), std::invalid_argument);
  EXPECT_THROW(StuckBits({{-1, 0}}, 8), std::invalid_argument);
  EXPECT_THROW(StuckBits({{1, 2}}, 8), std::invalid_argument);
}

// Pairs that share a line join one group; a low line pulls its group low.
TEST(TiedLinesTest, GroupsReadAsTheirAnd) {
  struct Case {
    std::string name;
    std::vector<LinePair> pairs;
    std::vector<uint16_t> groups;
    uint8_t in;
    uint8_t out;
  };
  const std::vector<Case> cases = {
      {"none", {}, {}, 0x5A, 0x5A},
      {"one pair, both high", {{0, 1}}, {0x03}, 0x03, 0x03},
      {"one pair, one low", {{0, 1}}, {0x03}, 0x01, 0x00},
      {"pair leaves other lines", {{0, 1}}, {0x03}, 0xF2, 0xF0},
      {"chain joins", {{0, 1}, {1, 2}}, {0x07}, 0x03, 0x00},
      {"chain joined late", {{0, 1}, {6, 7}, {1, 6}}, {0xC3}, 0xC2, 0x00},
      {"separate pairs", {{0, 1}, {6, 7}}, {0x03, 0xC0}, 0xC2, 0xC0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<uint16_t> groups = TiedGroups(c.pairs, 0, 8);
    EXPECT_EQ(groups, c.groups);
    EXPECT_EQ(WiredAnd(c.in, groups), c.out);
  }
}

TEST(TiedLinesTest, RefuseLinesOutsideTheRangeAndShortsWithThemselves) {
  EXPECT_THROW(TiedGroups({{0, 8}}, 0, 8), std::invalid_argument);
  EXPECT_THROW(TiedGroups({{0, 16}}, 1, 16), std::invalid_argument);
  EXPECT_THROW(TiedGroups({{0, 1}}, 1, 16), std::invalid_argument);
  EXPECT_THROW(TiedGroups({{3, 3}}, 0, 8), std::invalid_argument);
}

// A card set up in code is checked as a bench file is.
TEST(CardFaultsTest, CardRefusesFaultsThatDoNotFit) {
  struct Case {
    std::string name;
    CardFaults faults;
  };
  std::vector<Case> cases(7);
  cases[0] = {"digital output bit 8", {}};
  cases[0].faults.digital_output_stuck = {{8, 1}};
  cases[1] = {"digital input level 2", {}};
  cases[1].faults.digital_input_stuck = {{0, 2}};
  cases[2] = {"digital line shorted with itself", {}};
  cases[2].faults.digital_shorted = {{2, 2}};
  cases[3] = {"D/A bit 12", {}};
  cases[3].faults.dac_bit_stuck = {{12, 0}};
  cases[4] = {"open input 17", {}};
  cases[4].faults.input_open = {17};
  cases[5] = {"input 0 shorted", {}};
  cases[5].faults.inputs_shorted = {{0, 1}};
  cases[6] = {"trial bit 12", {}};
  cases[6].faults.trial_bit_stuck = {{12, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CardSetup setup = CardSetup::Default();
    setup.faults = c.faults;
    platform::VirtualClock clock;
    IsaBus bus(0, clock);
    EXPECT_THROW(VeltrixCard(setup, bus), std::invalid_argument);
  }
}

// The digital inputs as a read gives them, for a byte written to the outputs.
TEST(CardFaultsTest, DigitalLinesThroughTheCard) {
  struct Case {
    std::string name;
    CardFaults faults;
    std::optional<uint8_t> fixed_inputs;
    std::vector<std::pair<uint8_t, uint8_t>> written_read;
  };
  std::vector<Case> cases(4);
  cases[0].name = "output 3 held high, inputs 5 and 6 shorted";
  cases[0].faults.digital_output_stuck = {{3, 1}};
  cases[0].faults.digital_shorted = {{5, 6}};
  cases[0].written_read = {{0, 8}, {32, 8}, {64, 8}, {96, 104}, {255, 255}};
  cases[1].name = "outputs 0 and 7 held low";
  cases[1].faults.digital_output_stuck = {{0, 0}, {7, 0}};
  cases[1].written_read = {{0xFF, 0x7E}, {0x81, 0x00}, {0x42, 0x42}};
  cases[2].name = "held outputs do not reach fixed inputs";
  cases[2].faults.digital_output_stuck = {{0, 1}};
  cases[2].fixed_inputs = 0xA0;
  cases[2].written_read = {{0x00, 0xA0}, {0xFF, 0xA0}};
  cases[3].name = "held input wins over its short";
  cases[3].faults.digital_shorted = {{0, 1}};
  cases[3].faults.digital_input_stuck = {{1, 1}};
  cases[3].written_read = {{0x01, 0x02}, {0x02, 0x02}, {0x03, 0x03}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CardSetup setup = CardSetup::Default();
    setup.faults = c.faults;
    setup.digital_inputs = c.fixed_inputs;
    test_support::CardOnBus rig(setup);
    for (const auto& [written, read] : c.written_read) {
      rig.bus.Out(test_support::kCardBase, written);
      EXPECT_EQ(rig.bus.In(test_support::kCardBase), read) << int{written};
      EXPECT_EQ(rig.card.digital_input_lines(), read) << int{written};
      EXPECT_EQ(rig.card.digital_outputs(), written);  // the latch keeps the byte
    }
  }
}

// The registers keep what was written; the faulty D/A and comparison D/A
// show what they make of it.
TEST(CardFaultsTest, HeldCodeBitsLeaveTheRegistersAsWritten) {
  CardSetup setup = CardSetup::Default();
  setup.faults.dac_bit_stuck = {{5, 0}, {0, 1}};
  setup.faults.trial_bit_stuck = {{11, 1}};
  test_support::CardOnBus rig(setup);
  rig.WriteDac(100);
  EXPECT_EQ(rig.card.dac_code(), 100);
  EXPECT_EQ(rig.card.dac_output(), 69);
  rig.Apply({{2, 0x01}, {1, 0x23}});
  EXPECT_EQ(rig.card.trial_code(), 0x123);
  EXPECT_EQ(rig.card.comparison_code(), 0x923);
  // Input 1 at 0 V: even trial code 0 compares as 0x800, above it.
  rig.Apply({{2, 0x00}, {1, 0x00}});
  EXPECT_TRUE(rig.card.comparator());
  EXPECT_EQ(rig.bus.In(test_support::kCardBase + 1) & 0x01, 1);
}

}  // namespace
}  // namespace sim
