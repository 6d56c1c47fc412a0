// The EEPROM link against the simulated card and its memory: what the memory
// makes of the link's bytes, and where the card answers after a reload.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "card/card_base.h"
#include "card/eeprom_write.h"
#include "testing/sim_rig.h"

namespace card {
namespace {

using ::testing::Each;

// The jumper is off unless asked for, so that a reload can move the card. The image's location 0
// holds the address code: 0x200 / 8 = 0x40.
sim::BenchSetup OneCard(uint16_t address, bool jumper = false) {
  sim::BenchSetup setup;
  sim::CardSetup card = sim::CardSetup::Default();
  card.eeprom = sim::CardSetup::Image(address, "VX0042");
  card.jumper = jumper;
  setup.cards.push_back(card);
  return setup;
}

// Both steps are needed: the link works on ControlPort and StatusPort, which follow CardBase only
// when SelectCardPorts runs.
void UseCardAt(uint16_t address) {
  CardBase = address;
  SelectCardPorts();
}

// A WRITE instruction driven step by step, without the write enable before it.
void BareWrite(uint8_t location, uint8_t value) {
  // DI goes to the port before the clock pulse, so the level is already there when SK rises and
  // the memory takes the bit.
  auto send = [](bool bit) {
    ControlShadow = bit ? (ControlShadow | EEPROM_DI) : (ControlShadow & ~EEPROM_DI);
    PortOut(ControlPort, ControlShadow);
    EepromClockPulse();
  };
  EepromSelect();
  EepromStartBit();
  EepromWriteOpcode();
  for (int bit = 5; bit >= 0; --bit) send((location >> bit) & 1);
  for (int bit = 7; bit >= 0; --bit) send((value >> bit) & 1);
  EepromDeselect();
  // Select, wait and deselect repeat the write cycle of EepromWrite, so the enable and disable
  // around it are the only difference between the two.
  EepromSelect();
  SleepMs(kWriteCycleMs);
  EepromDeselect();
}

class EepromChipTest : public ::testing::Test {
 protected:
  // ControlShadow is program-wide and may still hold 0x84 from an earlier test, so each test sets
  // it back to rest.
  explicit EepromChipTest(const sim::BenchSetup& setup = OneCard(0x200)) : rig_(setup) {
    ControlShadow = 0x80;
    UseCardAt(0x200);
  }
  // The simulated memory's own contents, read without the link, so a fault in EepromRead cannot
  // hide one in EepromWrite.
  const std::array<uint8_t, 64>& Eeprom() { return rig_.bench.card(0).eeprom(); }

  test_support::TestRig rig_;
};

TEST_F(EepromChipTest, ReadsTheStoredAddressCodeAndSerial) {
  const char serial[] = "VX0042";
  EXPECT_EQ(EepromRead(0), 0x40);
  for (uint16_t location = 1; location <= 6; ++location) {
    EXPECT_EQ(EepromRead(location), serial[location - 1]) << location;
  }
  EXPECT_EQ(EepromRead(7), 0xFF);  // unused, erased
}

TEST_F(EepromChipTest, WrittenValuesReadBack) {
  struct Case {
    uint16_t location;
    uint8_t value;
    uint16_t stored_at;
  };
  // 64 + 9 = 73 lands at location 9 because only bits 5..0 are sent. Location 6 is the serial's
  // last character, so the check below looks at 1 and 5.
  const Case cases[] = {
      {0, 0x66, 0}, {6, 0x01, 6}, {63, 0x80, 63}, {7, 0x00, 7}, {64 + 9, 0x5A, 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.location);
    EepromWrite(c.location, c.value);
    EXPECT_EQ(Eeprom()[c.stored_at], c.value);
    EXPECT_EQ(EepromRead(c.stored_at), c.value);
  }
  // The serial number between them is untouched.
  EXPECT_EQ(Eeprom()[1], 'V');
  EXPECT_EQ(Eeprom()[5], '4');
}

TEST_F(EepromChipTest, EraseAllLeavesEveryLocationErased) {
  EepromEraseAll();
  EXPECT_THAT(Eeprom(), Each(0xFF));
  EXPECT_EQ(EepromRead(0), 0xFF);
  EXPECT_EQ(EepromRead(1), 0xFF);
}

TEST_F(EepromChipTest, EepromTakesAWriteOnlyWhileEnabled) {
  BareWrite(0, 0x66);
  EXPECT_EQ(Eeprom()[0], 0x40) << "written without EWEN";

  // The same bare instruction is a sound WRITE once writing is enabled ...
  EepromWriteEnable();
  BareWrite(0, 0x66);
  EXPECT_EQ(Eeprom()[0], 0x66);

  // ... and EepromWrite leaves the memory disabled again.
  EepromWrite(0, 0x48);
  // The 0x48 must survive: the EWDS that closes EepromWrite makes the memory ignore this
  // instruction.
  BareWrite(0, 0x66);
  EXPECT_EQ(Eeprom()[0], 0x48);
}

// The only card sits at 0x200. At 0x330 every sample reads 1, which gives 0xFF just like an erased
// location, and a write is lost without any sign to the caller.
TEST_F(EepromChipTest, NoCardAnswersWithTheEmptyBus) {
  UseCardAt(0x330);
  EXPECT_EQ(EepromRead(0), 0xFF);
  EepromWrite(0, 0x40);
  EXPECT_EQ(Eeprom()[0], 0x40);
}

struct ReloadCase {
  const char* name;
  bool jumper;
  bool erase;
  uint8_t code;  // written to location 0 unless erasing
  // The code times 8, kept to ten bits: 0x66 gives 0x330, and the erased 0xFF gives 0x7F8, which
  // becomes 0x3F8. With the jumper set it stays 0x200.
  uint16_t answers_at;
};

// Not built on EepromChipTest, since each case needs a card with its own jumper setting.
class ReloadTest : public ::testing::TestWithParam<ReloadCase> {};

TEST_P(ReloadTest, CardAnswersWhereLocationZeroSays) {
  const ReloadCase& c = GetParam();
  test_support::TestRig rig(OneCard(0x200, c.jumper));
  ControlShadow = 0x80;
  UseCardAt(0x200);
  if (c.erase) {
    EepromEraseAll();
  } else {
    EepromWrite(0, c.code);
  }
  EXPECT_EQ(rig.bench.card(0).address(), 0x200) << "moved before the reload";
  SendReload();
  EXPECT_EQ(rig.bench.card(0).address(), c.answers_at);
  // The ports must be taken again after a move. In the jumper cases the card stays put, yet its
  // memory still returns the new code.
  UseCardAt(c.answers_at);
  EXPECT_EQ(EepromRead(0), c.erase ? 0xFF : c.code);
}

INSTANTIATE_TEST_SUITE_P(Reload, ReloadTest,
                         ::testing::Values(ReloadCase{"To330", false, false, 0x66, 0x330},
                                           ReloadCase{"To360", false, false, 0x6C, 0x360},
                                           ReloadCase{"ErasedTo3F8", false, true, 0, 0x3F8},
                                           ReloadCase{"JumperKeeps200", true, false, 0x66, 0x200},
                                           ReloadCase{"JumperKeeps200Erased", true, true, 0,
                                                      0x200}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace
}  // namespace card
