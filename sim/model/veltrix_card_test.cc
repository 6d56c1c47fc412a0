#include "sim/model/veltrix_card.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/card_on_bus.h"

namespace sim {
namespace {

constexpr uint16_t kBase = test_support::kCardBase;

class VeltrixCardTest : public ::testing::Test, public test_support::CardOnBus {};

TEST(VeltrixCardRegisters, WritesSetTheCardsState) {
  struct Case {
    std::string name;
    std::vector<test_support::RegWrite> writes;
    uint8_t outputs;
    uint16_t trial;
    uint8_t mux;
    uint16_t dac;
  };
  const std::vector<Case> cases = {
      {"digital latch holds the byte", {{0, 0xA5}}, 0xA5, 0, 0, 0},
      {"last digital write wins", {{0, 0xA5}, {0, 0x00}}, 0x00, 0, 0, 0},
      {"trial low bits", {{1, 0x34}}, 0, 0x034, 0, 0},
      {"trial high nibble and channel", {{1, 0x34}, {2, 0x5C}}, 0, 0xC34, 5, 0},
      {"low write keeps the high nibble", {{2, 0xF9}, {1, 0xA5}}, 0, 0x9A5, 15, 0},
      {"channel write replaces the high nibble", {{2, 0x5C}, {1, 0x77}, {2, 0x30}}, 0, 0x077, 3, 0},
      {"D/A low half", {{3, 0x15}}, 0, 0, 0, 0x015},
      {"D/A both halves", {{3, 0x15}, {3, 0x40 | 0x2A}}, 0, 0, 0, (0x2A << 6) | 0x15},
      {"D/A high half first", {{3, 0x7F}, {3, 0x01}}, 0, 0, 0, 0xFC1},
      {"D/A full scale", {{3, 0x3F}, {3, 0x7F}}, 0, 0, 0, 4095},
      {"D/A mid scale", {{3, 0x00}, {3, 0x60}}, 0, 0, 0, 2048},
      {"D/A half replaced", {{3, 0x3F}, {3, 0x7F}, {3, 0x00}}, 0, 0, 0, 0xFC0},
      // Bit 7 addresses the memory lines, not the D/A.
      {"configuration bytes leave the D/A",
       {{3, 0x3F}, {3, 0x81}, {3, 0xC5}, {3, 0x80}},
       0,
       0,
       0,
       0x03F},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test_support::CardOnBus fresh;
    fresh.Apply(c.writes);
    EXPECT_EQ(fresh.card.digital_outputs(), c.outputs);
    EXPECT_EQ(fresh.card.trial_code(), c.trial);
    EXPECT_EQ(fresh.card.mux_channel(), c.mux);
    EXPECT_EQ(fresh.card.dac_code(), c.dac);
  }
}

TEST_F(VeltrixCardTest, RegisterReads) {
  card.set_input_code(1, 100);
  struct Case {
    std::string name;
    std::vector<test_support::RegWrite> writes;
    uint8_t offset;
    uint8_t read;
  };
  const std::vector<Case> cases = {
      {"loopback of the outputs", {{0, 0x5A}}, 0, 0x5A},
      {"loopback follows the latest write", {{0, 0x5A}, {0, 0xC3}}, 0, 0xC3},
      // Memory deselected: its data line is pulled high; bits 7..2 read 0.
      {"trial not above the input", {{2, 0x00}, {1, 100}}, 1, 0x02},
      {"trial above the input", {{2, 0x00}, {1, 101}}, 1, 0x03},
      {"no register at +2", {{2, 0xFF}}, 2, 0xFF},
      {"no register at +3", {{3, 0x00}}, 3, 0xFF},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Apply(c.writes);
    EXPECT_EQ(bus.In(kBase + c.offset), c.read);
  }
}

TEST_F(VeltrixCardTest, FixedDigitalInputsIgnoreTheOutputs) {
  card.set_digital_inputs(0x3C);
  bus.Out(kBase, 0xFF);
  EXPECT_EQ(bus.In(kBase), 0x3C);
  EXPECT_EQ(card.digital_outputs(), 0xFF);
  card.set_digital_inputs(std::nullopt);
  EXPECT_EQ(bus.In(kBase), 0xFF);
}

// The comparator turns on exactly above the input code, on whichever
// channel the multiplexer selects.
TEST_F(VeltrixCardTest, ComparatorSwitchesJustAboveTheSelectedInput) {
  card.set_input_code(4, 0x9A5);
  card.set_input_code(5, 0x000);
  struct Case {
    uint8_t trial_high;  // channel and trial bits 11..8
    uint8_t trial_low;
    uint8_t comparator;
  };
  const Case cases[] = {
      {0x39, 0xA5, 0},  // channel 3 (input 4): equal is not above
      {0x39, 0xA4, 0}, {0x39, 0xA6, 1}, {0x3F, 0xFF, 1},
      {0x30, 0x00, 0}, {0x40, 0x00, 0},  // channel 4 (input 5) at code 0
      {0x40, 0x01, 1},
  };
  for (const Case& c : cases) {
    bus.Out(kBase + 2, c.trial_high);
    bus.Out(kBase + 1, c.trial_low);
    EXPECT_EQ(bus.In(kBase + 1) & 0x01, c.comparator)
        << std::hex << int{c.trial_high} << " " << int{c.trial_low};
  }
}

TEST_F(VeltrixCardTest, SuccessiveApproximationFindsTheExactInputCode) {
  const uint16_t codes[] = {0, 1, 2, 0x7FF, 0x800, 0x801, 0x9A5, 0xAAA, 0x555, 4094, 4095};
  for (uint8_t channel = 0; channel < 15; ++channel) {  // input 16 is on the D/A
    for (uint16_t code : codes) {
      card.set_input_code(channel + 1, code);
      ASSERT_EQ(Convert(channel), code) << "channel " << int{channel};
      // The last trial stays on the registers, with bit 0 always set.
      EXPECT_EQ(card.trial_code(), code | 1);
      EXPECT_EQ(card.mux_channel(), channel);
    }
  }
}

TEST_F(VeltrixCardTest, InputWiredToTheDacReadsTheDacCode) {
  const uint16_t dac_codes[] = {0, 1, 2048, 0xFC0, 0x03F, 4095};
  for (uint16_t code : dac_codes) {
    bus.Out(kBase + 3, code & 0x3F);
    bus.Out(kBase + 3, ((code >> 6) & 0x3F) | 0x40);
    EXPECT_EQ(Convert(15), code);
    EXPECT_EQ(card.input_code(16), code);
  }
  // Rewired: input 16 reads its own voltage again, input 3 the D/A.
  card.set_input_volts(16, 1.0);
  card.set_dac_to_input(3);
  EXPECT_EQ(Convert(15), 819);
  EXPECT_EQ(Convert(2), 4095);
  card.set_dac_to_input(0);
  EXPECT_EQ(Convert(2), 819);  // the default 1.000 V of input 3
}

TEST_F(VeltrixCardTest, SetInputCodeClampsToTwelveBits) {
  card.set_input_code(2, 5000);
  EXPECT_EQ(card.input_code(2), 4095);
}

TEST_F(VeltrixCardTest, InputNumbersOutsideOneToSixteenAreRefused) {
  for (int input : {0, 17, -1}) {
    EXPECT_THROW(card.set_input_code(input, 0), std::out_of_range) << input;
    EXPECT_THROW(card.set_input_volts(input, 0), std::out_of_range) << input;
  }
  EXPECT_THROW(card.set_dac_to_input(17), std::out_of_range);
}

TEST(VeltrixCardVolts, CodesOfVoltsInBothRanges) {
  struct Case {
    InputRange range;
    double volts;
    uint16_t code;
  };
  const Case cases[] = {
      {InputRange::kUnipolar, 0.0, 0},
      {InputRange::kUnipolar, 5.0 / 4096, 1},
      {InputRange::kUnipolar, 0.5, 410},  // 409.6 rounds up
      {InputRange::kUnipolar, 1.0, 819},  // 819.2 rounds down
      {InputRange::kUnipolar, 2.5, 2048},
      {InputRange::kUnipolar, 4095 * 5.0 / 4096, 4095},
      {InputRange::kUnipolar, 5.0, 4095},  // above the top code
      {InputRange::kUnipolar, 12.0, 4095},
      {InputRange::kUnipolar, -0.1, 0},
      {InputRange::kBipolar, 0.0, 2048},
      {InputRange::kBipolar, -2.5, 0},
      {InputRange::kBipolar, -3.0, 0},
      {InputRange::kBipolar, 1.0, 2867},   // 2867.2
      {InputRange::kBipolar, -1.0, 1229},  // 1228.8
      {InputRange::kBipolar, 2.5, 4095},
      {InputRange::kBipolar, 2.5 - 5.0 / 4096, 4095},
      {InputRange::kBipolar, 2.5 - 2 * 5.0 / 4096, 4094},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(VeltrixCard::VoltsToCode(c.volts, c.range), c.code)
        << (c.range == InputRange::kBipolar ? "bipolar " : "unipolar ") << c.volts;
  }
}

TEST(VeltrixCardVolts, BipolarCardConvertsItsInputVolts) {
  CardSetup setup = CardSetup::Default();
  setup.range = InputRange::kBipolar;
  setup.inputs[0] = 0.0;
  setup.inputs[1] = -2.5;
  setup.inputs[2] = 1.0;
  test_support::CardOnBus rig(setup);
  VeltrixCard& card = rig.card;
  EXPECT_EQ(card.input_code(1), 2048);
  EXPECT_EQ(card.input_code(2), 0);
  EXPECT_EQ(card.input_code(3), 2867);
  card.set_input_volts(4, -1.0);
  EXPECT_EQ(card.input_code(4), 1229);
}

// The card takes its address from memory location 0 times 8 on the ten
// address lines, or 0x200 with the jumper set, whatever location 0 holds.
TEST(VeltrixCardAddress, PowersUpAtTheStoredAddressOrTheJumpers) {
  struct Case {
    uint8_t location0;
    bool jumper;
    uint16_t address;
  };
  const Case cases[] = {
      {0x40, false, 0x200}, {0x66, false, 0x330}, {0x6C, false, 0x360},
      {0x7F, false, 0x3F8}, {0xFF, false, 0x3F8},  // erased
      {0x00, false, 0x000}, {0x80, false, 0x000},  // 0x400 on ten lines
      {0x66, true, 0x200},  {0xFF, true, 0x200},
  };
  for (const Case& c : cases) {
    CardSetup setup = CardSetup::Default();
    setup.eeprom[0] = c.location0;
    setup.jumper = c.jumper;
    test_support::CardOnBus rig(setup);
    SCOPED_TRACE(testing::Message() << std::hex << "location 0 = 0x" << int{c.location0}
                                    << (c.jumper ? ", jumper" : ""));
    EXPECT_EQ(rig.card.address(), c.address);
    rig.bus.Out(c.address, 0x5A);
    EXPECT_EQ(rig.bus.In(c.address), 0x5A);
  }
}

// Removing the jumper and sending the reload code moves the card to the
// address in its memory; setting it again and reloading brings it back.
TEST(VeltrixCardAddress, ReloadMovesTheCard) {
  CardSetup setup = CardSetup::Default();
  setup.eeprom = CardSetup::Image(0x330, "VX0042");
  setup.jumper = true;
  platform::VirtualClock clock;
  IsaBus bus(0, clock);
  VeltrixCard card(setup, bus);
  ASSERT_EQ(card.address(), 0x200);
  bus.Out(0x200, 0x77);

  card.set_jumper(false);
  bus.Out(0x203, 0x80);  // configuration lines without reload: stays
  EXPECT_EQ(card.address(), 0x200);
  bus.Out(0x203, 0x88);
  EXPECT_EQ(card.address(), 0x330);
  EXPECT_EQ(bus.In(0x200), 0xFF);
  EXPECT_EQ(bus.In(0x330), 0x77);  // the registers keep their contents

  card.set_jumper(true);
  bus.Out(0x333, 0x88);
  EXPECT_EQ(card.address(), 0x200);
  EXPECT_EQ(bus.In(0x330), 0xFF);
  EXPECT_EQ(bus.In(0x200), 0x77);
}

// The line levels the card shows others (a trace): CS, SK and DI from REG_DAC
// writes with bit 7 set only, DO high while the memory is not selected.
TEST(VeltrixCardLines, FollowConfigurationWritesOnly) {
  test_support::CardOnBus rig;
  const auto lines = [&rig] {
    const card::ConfigLines l = rig.card.config_lines(0);
    return std::vector<bool>{l.cs, l.sk, l.di, l.dout};
  };
  EXPECT_EQ(lines(), (std::vector<bool>{false, false, false, true}));
  rig.bus.Out(kBase + 3, 0x87);
  EXPECT_EQ(lines(), (std::vector<bool>{true, true, true, true}));
  rig.bus.Out(kBase + 3, 0x07);  // a D/A half with the same low bits
  rig.bus.Out(kBase + 1, 0x00);
  EXPECT_EQ(lines(), (std::vector<bool>{true, true, true, true}));
  rig.bus.Out(kBase + 3, 0x84);
  EXPECT_EQ(lines(), (std::vector<bool>{false, false, true, true}));
}

TEST(VeltrixCardSetup, ImageHoldsAddressCodeAndSerial) {
  const std::array<uint8_t, 64> image = CardSetup::Image(0x330, "AB12");
  EXPECT_EQ(image[0], 0x66);
  EXPECT_EQ(std::string(image.begin() + 1, image.begin() + 5), "AB12");
  for (size_t i = 5; i < image.size(); ++i) EXPECT_EQ(image[i], 0xFF) << i;
  EXPECT_THROW(CardSetup::Image(0x200, "VX00001"), std::invalid_argument);
}

}  // namespace
}  // namespace sim
