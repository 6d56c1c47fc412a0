// The address map scan on the simulated bench: what it reads at each slot,
// its pauses, and the map rows and jumper message it draws.
#include "aiosetup/address_scan.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "card/card_addresses.h"
#include "card/card_base.h"
#include "card/eeprom_read.h"
#include "testing/eeprom_trace.h"
#include "testing/recording_ports.h"
#include "testing/sim_rig.h"

namespace aiosetup {
namespace {

using ::testing::ElementsAreArray;

constexpr int kFirstRow = 5;

// Answers where code says, or at 0x200 with the jumper.
sim::CardSetup CardWith(uint8_t code, std::string_view serial, bool jumper = false) {
  sim::CardSetup card = sim::CardSetup::Default();
  card.eeprom = sim::CardSetup::Image(0x200, serial);
  card.eeprom[0] = code;
  card.jumper = jumper;
  return card;
}

sim::BenchSetup Cards(std::initializer_list<sim::CardSetup> cards) {
  sim::BenchSetup setup;
  setup.cards = cards;
  return setup;
}

// The bench behind a recording port layer; the screen filled with 'x' in
// colour 13 on rows 5 to 23, so that what the scan clears or leaves shows.
class ScanTest : public ::testing::Test {
 protected:
  void SetUpBench(const sim::BenchSetup& setup) {
    rig_ = std::make_unique<test_support::TestRig>(setup);
    recording_ = std::make_unique<test_support::RecordingPorts>(&rig_->bench.ports());
    platform::InstallPorts(recording_.get());
    card::ControlShadow = 0x80;
    SetForeground(13);
    for (int row = kFirstRow; row <= 23; ++row) {
      MoveCursor(1, row);
      WriteText(std::string(80, 'x'));
    }
  }
  test_support::TestScreen& Screen() { return rig_->screen; }
  int ForegroundAt(int x, int y) { return Screen().At(x, y).fg; }
  // True when columns from..to of row all have colour fg.
  bool RowColour(int y, int from, int to, int fg) {
    for (int x = from; x <= to; ++x) {
      if (ForegroundAt(x, y) != fg) return false;
    }
    return true;
  }

  std::unique_ptr<test_support::TestRig> rig_;
  std::unique_ptr<test_support::RecordingPorts> recording_;
};

struct ProbeCase {
  const char* name;
  sim::BenchSetup setup;
  std::set<int> serial_read_at;  // keys whose slot reads locations 1..6
  uint64_t pause_ms;
};

class ScanProbeTest : public ScanTest, public ::testing::WithParamInterface<ProbeCase> {};

// Every slot gets the read of location 0 through its own two ports, the
// serial reads only where a card is reported, and 10 ms after every read.
TEST_P(ScanProbeTest, ReadsEverySlotThroughItsOwnPorts) {
  const ProbeCase& c = GetParam();
  SetUpBench(c.setup);
  const uint64_t start_ns = rig_->clock.now_ns;
  ScanAddressMap();

  std::vector<std::string> expected;
  std::set<uint16_t> ports;
  for (int key = 0; key < card::kSlotCount; ++key) {
    const uint16_t a = card::AddressSlots[key].address;
    const std::string control = "0x" + test_support::Hex(a + 3u) + " READ ";
    expected.push_back(control + "0");
    if (c.serial_read_at.count(key)) {
      for (int location = 1; location <= 6; ++location) {
        expected.push_back(control + std::to_string(location));
      }
    }
    ports.insert(a + 1);
    ports.insert(a + 3);
  }
  EXPECT_THAT(test_support::DecodeInstructions(recording_->accesses()), ElementsAreArray(expected));
  // Each slot's first read is that of location 0 from the resting lines.
  const std::vector<uint8_t> read_zero = {
      0x81, 0x85, 0x87, 0x85, 0x85, 0x87, 0x85, 0x81, 0x83, 0x81, 0x81, 0x83, 0x81, 0x81, 0x83,
      0x81, 0x81, 0x83, 0x81, 0x81, 0x83, 0x81, 0x81, 0x83, 0x81, 0x81, 0x83, 0x81, 0x83, 0x81,
      0x83, 0x81, 0x83, 0x81, 0x83, 0x81, 0x83, 0x81, 0x83, 0x81, 0x83, 0x81, 0x83, 0x81, 0x80};
  for (const card::AddressSlot& slot : card::AddressSlots) {
    const std::vector<uint8_t> written = recording_->WritesTo(slot.address + 3);
    ASSERT_GE(written.size(), read_zero.size()) << slot.label;
    EXPECT_THAT(std::vector<uint8_t>(written.begin(), written.begin() + 45),
                ElementsAreArray(read_zero))
        << slot.label;
  }
  for (const test_support::PortAccess& access : recording_->accesses()) {
    EXPECT_TRUE(ports.count(access.port)) << access;
    const bool control = ports.count(access.port - 2) != 0;
    EXPECT_EQ(access.is_write, control) << access;  // writes to A+3, reads from A+1
  }
  const size_t reads = 16 + 6 * c.serial_read_at.size();
  EXPECT_EQ(recording_->accesses().size(), reads * (45 + 8));
  EXPECT_EQ(rig_->clock.now_ns - start_ns,
            c.pause_ms * 1'000'000 + recording_->accesses().size() * c.setup.cycle_ns);

  EXPECT_EQ(card::CardBase, 0x360);
  EXPECT_EQ(card::ControlPort, 0x363);
  EXPECT_EQ(card::StatusPort, 0x361);
  EXPECT_EQ(Screen().screen().foreground(), 7);
}

INSTANTIATE_TEST_SUITE_P(
    Slots, ScanProbeTest,
    ::testing::Values(ProbeCase{"NoCard", Cards({}), {}, 160},
                      ProbeCase{"ValidAt200", sim::BenchSetup::Default(), {0}, 220},
                      ProbeCase{"ValidAt200And330",
                                Cards({CardWith(0x40, "VX0001"), CardWith(0x66, "AB1234")}),
                                {0, 12},
                                280},
                      ProbeCase{"JumperAt200", Cards({CardWith(0x66, "VX0001", true)}), {0}, 220},
                      ProbeCase{"NotInTheTable", Cards({CardWith(0x6D, "VX0001", true)}), {}, 160}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(ScanTest, ValidRowsInGreenAndNotActiveRowsClearedBehind) {
  SetUpBench(Cards({CardWith(0x40, "VX0001"), CardWith(0x66, "AB1234")}));
  ScanAddressMap();

  struct Valid {
    int key;
    const char* text;
  };
  for (const Valid& v : {Valid{0, "  0  200H  ** VALID **    VX0001"},
                         Valid{12, " 12  330H  ** VALID **    AB1234"}}) {
    const int row = v.key + kFirstRow;
    EXPECT_EQ(Screen().Text(1, row, 32), v.text);
    EXPECT_TRUE(RowColour(row, 1, 32, 10)) << row;
    // Not cleared behind the serial number.
    EXPECT_EQ(Screen().Text(33, row, 48), std::string(48, 'x'));
    EXPECT_TRUE(RowColour(row, 33, 80, 13)) << row;
  }
  for (int key : {1, 2, 7, 8, 11, 13, 15}) {
    const int row = key + kFirstRow;
    const std::string label(card::AddressSlots[key].label);
    EXPECT_EQ(Screen().Row(row),
              (key < 10 ? "  " : " ") + std::to_string(key) + "  " + label + "  not active");
    EXPECT_TRUE(RowColour(row, 1, 22, 7)) << row;
  }
  // Rows 22 and 23 are not the scan's when no card is jumpered.
  EXPECT_EQ(Screen().Row(22), std::string(80, 'x'));
  EXPECT_EQ(Screen().Row(23), std::string(80, 'x'));
  // Behind the last character of row 20.
  EXPECT_EQ(Screen().screen().cursor_y(), 20);
  EXPECT_EQ(Screen().screen().cursor_x(), 23);
}

struct StateCase {
  const char* name;
  uint8_t code;            // location 0
  bool jumper;             // answers at 0x200 whatever the code
  uint16_t moved;          // else answers here (0: where the code says)
  int key;                 // the slot to look at
  const char* row;         // its text
  const char* jumper_row;  // row 22, or nullptr when left alone
};

class SlotStateTest : public ScanTest, public ::testing::WithParamInterface<StateCase> {};

TEST_P(SlotStateTest, ShowsTheSlotState) {
  const StateCase& c = GetParam();
  SetUpBench(Cards({CardWith(c.code, "VX0001", c.jumper)}));
  if (c.moved) rig_->bench.bus().Move(rig_->bench.card(0), c.moved);
  ScanAddressMap();

  const int row = c.key + kFirstRow;
  const std::string text = c.row;
  EXPECT_EQ(Screen().Text(1, row, int(text.size())), text) << Screen().Dump();
  const bool listed = text.find("not active") == std::string::npos;
  if (listed) {
    EXPECT_EQ(Screen().At(int(text.size()) + 1, row).ch, 'x');
  } else {
    EXPECT_EQ(Screen().Row(row), text.substr(0, text.size() - 1));
  }
  if (c.jumper_row) {
    EXPECT_EQ(Screen().Row(22), c.jumper_row);
    EXPECT_EQ(Screen().Row(23), "Remove jumper for adress update" + std::string(49, 'x'));
    EXPECT_TRUE(RowColour(22, 1, int(std::string(c.jumper_row).size()), 7));
    EXPECT_TRUE(RowColour(23, 1, 31, 7));
    EXPECT_TRUE(RowColour(row, 1, int(text.size()), 7));
  } else {
    EXPECT_EQ(Screen().Row(22), std::string(80, 'x'));
    EXPECT_EQ(Screen().Row(23), std::string(80, 'x'));
  }
}

INSTANTIATE_TEST_SUITE_P(
    States, SlotStateTest,
    ::testing::Values(
        StateCase{"Valid200", 0x40, false, 0, 0, "  0  200H  ** VALID **    VX0001", nullptr},
        StateCase{"Jumper208", 0x41, true, 0, 0, "  0  200H  JUMPER SET    VX0001",
                  "Jumper set!, Board adress = 200H <--->  EEPROM adress = 0208H"},
        StateCase{"Jumper330", 0x66, true, 0, 0, "  0  200H  JUMPER SET    VX0001",
                  "Jumper set!, Board adress = 200H <--->  EEPROM adress = 0330H"},
        StateCase{"Jumper360", 0x6C, true, 0, 0, "  0  200H  JUMPER SET    VX0001",
                  "Jumper set!, Board adress = 200H <--->  EEPROM adress = 0360H"},
        StateCase{"Below200", 0x3F, true, 0, 0, "  0  200H  not active ", nullptr},
        StateCase{"Above360", 0x6D, true, 0, 0, "  0  200H  not active ", nullptr},
        StateCase{"Erased", 0xFF, true, 0, 0, "  0  200H  not active ", nullptr},
        // The code of 0x310 at 0x308: a mismatch away from 0x200 is no jumper.
        StateCase{"Code310At308", 0x62, false, 0x308, 9, "  9  308H  not active ", nullptr},
        StateCase{"Valid330", 0x66, false, 0, 12, " 12  330H  ** VALID **    VX0001", nullptr}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(ScanTest, JumperMessageStaysAfterALaterScanWithoutIt) {
  SetUpBench(Cards({CardWith(0x66, "VX0001", true)}));
  ScanAddressMap();
  const std::string row22 = Screen().Row(22);
  const std::string row23 = Screen().Row(23);
  ASSERT_EQ(row22, "Jumper set!, Board adress = 200H <--->  EEPROM adress = 0330H");

  test_support::RecordingPorts empty_bus;
  platform::InstallPorts(&empty_bus);
  ScanAddressMap();
  EXPECT_EQ(Screen().Row(kFirstRow), "  0  200H  not active");
  EXPECT_EQ(Screen().Row(22), row22);
  EXPECT_EQ(Screen().Row(23), row23);
}

TEST_F(ScanTest, ErasedSerialShowsAsCharacter255) {
  SetUpBench(Cards({CardWith(0x40, "")}));
  ScanAddressMap();
  EXPECT_EQ(Screen().Text(1, kFirstRow, 26), "  0  200H  ** VALID **    ");
  for (int x = 27; x <= 32; ++x) EXPECT_EQ(Screen().At(x, kFirstRow).ch, 255) << x;
}

TEST(HexByteTest, TwoUppercaseDigitsWithLeadingZero) {
  struct Case {
    uint8_t b;
    const char* text;
  };
  for (const Case& c : {Case{0, "00"}, Case{2, "02"}, Case{72, "48"}, Case{0x30, "30"},
                        Case{248, "F8"}, Case{0xAB, "AB"}, Case{255, "FF"}}) {
    const std::array<char, 2> hex = HexByte(c.b);
    EXPECT_EQ(std::string(hex.data(), 2), c.text) << int{c.b};
  }
}

}  // namespace
}  // namespace aiosetup
