#include "sim/model/bench.h"
#include "testing/config_lines.h"

#include <gtest/gtest.h>

#include <string>

#include "testing/sim_rig.h"

namespace sim {
namespace {

TEST(DefaultBench, OneCardAt0x200WithSerialAndLoopback) {
  const BenchSetup setup = BenchSetup::Default();
  EXPECT_EQ(setup.cycle_ns, 1000u);
  ASSERT_EQ(setup.cards.size(), 1u);
  const CardSetup& card = setup.cards[0];
  EXPECT_EQ(card.eeprom[0], 0x40);
  EXPECT_EQ(std::string(card.eeprom.begin() + 1, card.eeprom.begin() + 7), "VX0001");
  for (size_t i = 7; i < card.eeprom.size(); ++i) EXPECT_EQ(card.eeprom[i], 0xFF) << i;
  EXPECT_FALSE(card.jumper);
  EXPECT_EQ(card.range, InputRange::kUnipolar);
  EXPECT_EQ(card.dac_to_input, 16);
  EXPECT_FALSE(card.digital_inputs.has_value());
  EXPECT_FALSE(card.eeprom_faulty);
}

// The codes a technician sees on the default bench's inputs.
TEST(DefaultBench, InputsReadTheirFixedCodes) {
  platform::VirtualClock clock;
  Bench bench(BenchSetup::Default(), clock);
  ASSERT_EQ(bench.card_count(), 1u);
  const uint16_t expected[15] = {0,    410,  819,  1229, 1638, 2048, 2458, 2867,
                                 3277, 3686, 4095, 82,   1011, 2703, 3891};
  for (int input = 1; input <= 15; ++input) {
    EXPECT_EQ(bench.card(0).input_code(input), expected[input - 1]) << "input " << input;
  }
  bench.card(0).set_input_volts(16, 1.0);  // the D/A, not the voltage, drives input 16
  EXPECT_EQ(bench.card(0).input_code(16), 0);
}

TEST(TestRigOnBench, ProgramPortsReachTheCardOnTheRigsClock) {
  test_support::TestRig rig;
  PortOut(0x200, 0xA5);
  EXPECT_EQ(PortIn(0x200), 0xA5);
  EXPECT_EQ(rig.bench.card(0).digital_outputs(), 0xA5);
  EXPECT_EQ(PortIn(0x210), 0xFF);  // nothing else on the bus
  EXPECT_EQ(rig.clock.now_ns, 3 * 1000u);
}

// The conversion-time measurement's loops on the default bench: wait for a
// tick edge by reading the count alone, then count 39-access conversions
// until the count is 19 past the start. The window is 18 ticks, 988.65 ms,
// which is exactly 25350 conversions of 39 us.
TEST(DefaultBench, TickWindowCountsConversionsOfThirtyNineCycles) {
  platform::VirtualClock clock{12'345'678};
  Bench bench(BenchSetup::Default(), clock);
  platform::Ports& ports = bench.ports();
  const uint16_t start = ports.TickCount();
  while (ports.TickCount() == start) {
  }
  const uint16_t target = static_cast<uint16_t>(start + 19);
  uint32_t conversions = 0;
  do {
    for (int i = 0; i < 13; ++i) {
      ports.Out(0x202, 0);
      ports.Out(0x201, 0);
      ports.In(0x201);
    }
    ++conversions;
  } while (ports.TickCount() != target);
  EXPECT_EQ(conversions, 25350u);
}

// Two cards strapped to the same address: both latch every write, and the
// bus reads the AND of what they drive.
TEST(BenchConflict, TwoCardsAtOneAddress) {
  BenchSetup setup = BenchSetup::Default();
  setup.cards.push_back(CardSetup::Default());
  setup.cards[0].digital_inputs = 0xF0;
  setup.cards[1].digital_inputs = 0x3C;
  platform::VirtualClock clock;
  Bench bench(setup, clock);
  bench.ports().Out(0x200, 0x99);
  EXPECT_EQ(bench.card(0).digital_outputs(), 0x99);
  EXPECT_EQ(bench.card(1).digital_outputs(), 0x99);
  EXPECT_EQ(bench.ports().In(0x200), 0x30);
}

// The card passes its lines and the time to its memory and shows the memory's
// data line on bit 1; a reload then moves it to the address just written.
TEST(ConfigEepromOnCard, ReadsTheSerialThroughTheDataLine) {
  platform::VirtualClock clock;
  Bench bench(BenchSetup::Default(), clock);
  test_support::TestConfigLines lines(bench.ports(), 0x200);
  lines.Send(0b10'000001, 8);  // READ 1, and on through 2..6
  std::string serial;
  for (int i = 0; i < 6; ++i) serial += static_cast<char>(lines.ReadByte());
  lines.Deselect();
  EXPECT_EQ(serial, "VX0001");
}

TEST(ConfigEepromOnCard, WrittenAddressTakesEffectOnReload) {
  struct Case {
    std::string name;
    bool faulty;
    uint16_t address_after;
  };
  const Case cases[] = {{"sound memory", false, 0x330}, {"faulty memory", true, 0x200}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BenchSetup setup = BenchSetup::Default();
    setup.cards[0].eeprom_faulty = c.faulty;
    platform::VirtualClock clock;
    Bench bench(setup, clock);
    test_support::TestConfigLines lines(bench.ports(), 0x200);

    lines.Send(0b0011'0000, 8);  // EWEN
    lines.Deselect();
    lines.Send(0b01'000000u << 8 | 0x66, 16);  // WRITE location 0 = 0x66
    lines.Deselect();
    // The self-timed write cycle shows busy on the data line while selected,
    // measured on the bench's clock.
    lines.Select();
    EXPECT_FALSE(lines.DataOut());
    clock.Advance(10'000'000);
    EXPECT_TRUE(lines.DataOut());
    lines.Deselect();
    lines.Send(0, 8);  // EWDS
    lines.Deselect();

    EXPECT_EQ(bench.card(0).address(), 0x200);  // not before the reload
    lines.Reload();
    EXPECT_EQ(bench.card(0).address(), c.address_after);
    EXPECT_EQ(bench.card(0).eeprom()[0], c.faulty ? 0x40 : 0x66);
  }
}

}  // namespace
}  // namespace sim
