#include "sim/model/config_eeprom.h"

#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

namespace sim {
namespace {

using Image = ConfigEeprom::Image;

constexpr uint64_t kStepNs = 1'000;  // one line change, as one bus write
constexpr uint64_t kMs = 1'000'000;

// Distinct bytes with mixed bit patterns at every location.
Image Sample() {
  Image image{};
  for (int i = 0; i < ConfigEeprom::kLocations; ++i) image[i] = static_cast<uint8_t>(i * 73 + 5);
  return image;
}

std::string Bits(unsigned value, int count) {
  std::string text;
  for (int bit = count - 1; bit >= 0; --bit) text += ((value >> bit) & 1) ? '1' : '0';
  return text;
}

std::string ReadCommand(int location) {
  return "1 10 " + Bits(location, 6);
}

// The test bench's three lines into the part and its data-out line, driven
// as the Microwire protocol asks: DI set while SK is low, one call per line
// change, time moving on by one step with each.
class Microwire {
 public:
  explicit Microwire(ConfigEeprom& part) : part_(part) {}

  void Lines(bool cs, bool sk, bool di) {
    now_ += kStepNs;
    cs_ = cs;
    di_ = di;
    part_.SetLines(cs, sk, di, now_);
  }
  void Select() { Lines(true, false, di_); }
  void Deselect() { Lines(false, false, di_); }
  void Wait(uint64_t ns) { now_ += ns; }
  bool Out() const { return part_.DataOut(now_); }

  void Clock(bool di) {
    Lines(cs_, false, di);
    Lines(cs_, true, di);
    Lines(cs_, false, di);
  }
  // "1 01 000011": '0' and '1' are clocked in, anything else is spacing.
  void Send(std::string_view bits) {
    for (char c : bits) {
      if (c == '0' || c == '1') Clock(c == '1');
    }
  }
  // One whole instruction, framed by select and deselect.
  void Run(std::string_view bits) {
    Select();
    Send(bits);
    Deselect();
  }

  // Clocks out count bytes, checking that each bit set on the rising edge
  // holds through the falling one.
  std::vector<uint8_t> ReadBytes(int count) {
    std::vector<uint8_t> bytes;
    for (int i = 0; i < count; ++i) {
      uint8_t value = 0;
      for (int bit = 0; bit < 8; ++bit) {
        Lines(cs_, true, di_);
        const bool at_rise = Out();
        Lines(cs_, false, di_);
        EXPECT_EQ(Out(), at_rise) << "DO changed on the falling edge";
        value = static_cast<uint8_t>((value << 1) | (Out() ? 1 : 0));
      }
      bytes.push_back(value);
    }
    return bytes;
  }
  // A READ from location on, count bytes in one sequential read, with the
  // dummy zero checked.
  std::vector<uint8_t> Read(int location, int count = 1) {
    Select();
    Send(ReadCommand(location));
    EXPECT_FALSE(Out()) << "no dummy zero after the address";
    std::vector<uint8_t> bytes = ReadBytes(count);
    Deselect();
    return bytes;
  }
  std::vector<uint8_t> ReadAll() { return Read(0, ConfigEeprom::kLocations); }

 private:
  ConfigEeprom& part_;
  uint64_t now_ = 0;
  bool cs_ = false;
  bool di_ = false;
};

const std::string kEnable = "1 00 11 0000";
const std::string kDisable = "1 00 00 0000";

std::vector<uint8_t> AsBytes(const Image& image) {
  return {image.begin(), image.end()};
}

class ConfigEepromTest : public testing::Test {
 protected:
  ConfigEepromTest() {
    part.on_change = [this](const Image& image) { changes.push_back(image); };
  }

  // With CS high after a programming instruction: busy for a while, ready
  // well within the link's 100 ms wait.
  void ExpectBusyThenReady() {
    EXPECT_TRUE(wire.Out()) << "DO driven while deselected in the cycle";
    wire.Select();
    EXPECT_FALSE(wire.Out()) << "not busy just after the instruction";
    wire.Wait(1 * kMs);
    EXPECT_FALSE(wire.Out()) << "cycle shorter than 1 ms";
    wire.Wait(10 * kMs);
    EXPECT_TRUE(wire.Out()) << "cycle not over after 11 ms";
    wire.Deselect();
  }
  void ExpectNoCycleAndUnchanged() {
    wire.Select();
    EXPECT_TRUE(wire.Out()) << "busy after a refused instruction";
    wire.Deselect();
    EXPECT_EQ(part.contents(), Sample());
    EXPECT_TRUE(changes.empty());
    EXPECT_EQ(wire.ReadAll(), AsBytes(Sample()));
  }

  ConfigEeprom part{Sample()};
  Microwire wire{part};
  std::vector<Image> changes;
};

TEST_F(ConfigEepromTest, ReadGivesDummyZeroThenTheByte) {
  for (int location : {0, 1, 0x2A, 63}) {
    SCOPED_TRACE(location);
    const std::string command = ReadCommand(location);
    wire.Select();
    wire.Send(command.substr(0, command.size() - 1));
    EXPECT_TRUE(wire.Out()) << "DO driven before A0";
    const bool a0 = command.back() == '1';
    wire.Lines(true, false, a0);
    wire.Lines(true, true, a0);
    EXPECT_FALSE(wire.Out()) << "no dummy zero from the edge that takes A0";
    wire.Lines(true, false, a0);
    EXPECT_FALSE(wire.Out());
    EXPECT_EQ(wire.ReadBytes(1), std::vector<uint8_t>{Sample()[location]});
    wire.Deselect();
  }
}

TEST_F(ConfigEepromTest, ZerosBeforeTheStartBitAreIgnored) {
  for (int zeros : {1, 5, 40}) {
    SCOPED_TRACE(zeros);
    wire.Select();
    wire.Send(std::string(zeros, '0') + ReadCommand(5));
    EXPECT_FALSE(wire.Out());
    EXPECT_EQ(wire.ReadBytes(1), std::vector<uint8_t>{Sample()[5]});
    wire.Deselect();
  }
}

TEST_F(ConfigEepromTest, SequentialReadRunsOnAndWrapsToLocationZero) {
  EXPECT_EQ(wire.Read(62, 3), (std::vector<uint8_t>{Sample()[62], Sample()[63], Sample()[0]}));
  EXPECT_EQ(wire.ReadAll(), AsBytes(Sample()));
}

TEST_F(ConfigEepromTest, DataOutHighWhenTheEepromDoesNotDriveIt) {
  EXPECT_TRUE(wire.Out()) << "deselected at power-up";
  wire.Select();
  EXPECT_TRUE(wire.Out()) << "waiting for the start bit";
  wire.Send("1 1");
  EXPECT_TRUE(wire.Out()) << "during the command";
  wire.Deselect();
  // Location 1 holds 0x4E, which ends in a 0.
  wire.Select();
  wire.Send(ReadCommand(1));
  wire.ReadBytes(1);
  ASSERT_FALSE(wire.Out()) << "fixture: D0 of the location must be 0";
  wire.Deselect();
  EXPECT_TRUE(wire.Out()) << "after CS fell in a read";
  wire.Select();
  EXPECT_TRUE(wire.Out()) << "the read went on past a new select";
}

TEST_F(ConfigEepromTest, DeselectAbortsAHalfSentInstruction) {
  wire.Run(kEnable);
  wire.Select();
  wire.Send("1 01 000011 0110");  // WRITE cut in its data bits
  wire.Deselect();
  wire.Select();
  wire.Send("1 10 0");  // READ cut in its address
  wire.Deselect();
  wire.Select();
  wire.Send(ReadCommand(3));
  wire.ReadBytes(1);  // READ cut in the sequential run
  wire.Deselect();
  EXPECT_EQ(wire.Read(3), std::vector<uint8_t>{Sample()[3]}) << "decoder not reset";
  ExpectNoCycleAndUnchanged();
}

// Taking DI before the edge and CS before SK is how the part's setup times
// look at one write per line change: a link that moves DI with the clock, or
// clocks in the write that selects, loses that bit.
TEST_F(ConfigEepromTest, EdgeTakesOnlyLevelsSetUpBeforeIt) {
  struct Case {
    const char* name;
    bool cs_before;
    bool di_before;
  };
  for (const Case& c :
       {Case{"DI raised with SK", true, false}, Case{"CS raised with SK", false, true}}) {
    SCOPED_TRACE(c.name);
    ConfigEeprom fresh(Sample());
    Microwire lines(fresh);
    lines.Lines(c.cs_before, false, c.di_before);
    lines.Lines(true, true, true);  // would be the start bit
    lines.Lines(true, false, true);
    lines.Send("10 000000");
    EXPECT_TRUE(lines.Out()) << "the edge was taken as a start bit";
  }
}

template <typename Case>
std::string CaseName(const testing::TestParamInfo<Case>& param_info) {
  return param_info.param.name;
}

struct Programming {
  const char* name;
  std::string bits;
  Image (*expected)();
};

Image Changed(int location, uint8_t value) {
  Image image = Sample();
  image[location] = value;
  return image;
}
Image Filled(uint8_t value) {
  Image image;
  image.fill(value);
  return image;
}

const Programming kProgramming[] = {
    {"WriteLocation42", "1 01 101010 01101100", [] { return Changed(42, 0x6C); }},
    {"WriteZeroToLast", "1 01 111111 00000000", [] { return Changed(63, 0x00); }},
    {"EraseLocation5", "1 11 000101", [] { return Changed(5, 0xFF); }},
    {"EraseAll", "1 00 10 0000", [] { return Filled(0xFF); }},
    {"EraseAllOtherFreeBits", "1 00 10 1011", [] { return Filled(0xFF); }},
    {"WriteAll", "1 00 01 0000 01011010", [] { return Filled(0x5A); }},
};

class ProgrammingTest : public ConfigEepromTest, public testing::WithParamInterface<Programming> {};

TEST_P(ProgrammingTest, EnabledInstructionProgramsThenShowsBusy) {
  const Image expected = GetParam().expected();
  wire.Run(kEnable);
  wire.Run(GetParam().bits);
  ExpectBusyThenReady();
  EXPECT_EQ(part.contents(), expected);
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_EQ(changes[0], expected);
  EXPECT_EQ(wire.ReadAll(), AsBytes(expected));
}

TEST_P(ProgrammingTest, RefusedAtPowerUp) {
  wire.Run(GetParam().bits);
  ExpectNoCycleAndUnchanged();
}

TEST_P(ProgrammingTest, RefusedAfterDisableAgain) {
  wire.Run(kEnable);
  wire.Run(kDisable);
  wire.Run(GetParam().bits);
  ExpectNoCycleAndUnchanged();
}

TEST_P(ProgrammingTest, FaultyPartShowsBusyButKeepsItsContents) {
  part.set_ignore_writes(true);
  wire.Run(kEnable);
  wire.Run(GetParam().bits);
  ExpectBusyThenReady();
  EXPECT_EQ(part.contents(), Sample());
  EXPECT_TRUE(changes.empty());
  EXPECT_EQ(wire.ReadAll(), AsBytes(Sample()));
}

INSTANTIATE_TEST_SUITE_P(Instructions, ProgrammingTest, testing::ValuesIn(kProgramming),
                         CaseName<Programming>);

struct Miscounted {
  const char* name;
  std::string bits;
};

class MiscountedTest : public ConfigEepromTest, public testing::WithParamInterface<Miscounted> {};

TEST_P(MiscountedTest, ClockOffByOneLeavesEepromUnchanged) {
  wire.Run(kEnable);
  wire.Run(GetParam().bits);
  ExpectNoCycleAndUnchanged();
}

INSTANTIATE_TEST_SUITE_P(Instructions, MiscountedTest,
                         testing::Values(Miscounted{"WriteShort", "1 01 101010 0110110"},
                                         Miscounted{"WriteLong", "1 01 101010 01101100 0"},
                                         Miscounted{"EraseShort", "1 11 00010"},
                                         Miscounted{"EraseLong", "1 11 000101 1"},
                                         Miscounted{"EraseAllShort", "1 00 10 000"},
                                         Miscounted{"EraseAllLong", "1 00 10 0000 0"},
                                         Miscounted{"WriteAllShort", "1 00 01 0000 0101101"},
                                         Miscounted{"WriteAllLong", "1 00 01 0000 01011010 1"}),
                         CaseName<Miscounted>);

TEST_F(ConfigEepromTest, InstructionsDuringTheCycleAreIgnored) {
  wire.Run(kEnable);
  wire.Run("1 01 001010 00010001");  // 0x11 into location 10
  wire.Run("1 01 001011 00100010");  // 0x22 into 11, while busy
  wire.Select();
  wire.Send(ReadCommand(10));
  EXPECT_EQ(wire.ReadBytes(1), std::vector<uint8_t>{0x00}) << "DO not held busy";
  wire.Wait(10 * kMs);
  // Ready, with CS still high, until a start bit opens the next instruction.
  EXPECT_TRUE(wire.Out());
  wire.Send("0 0" + ReadCommand(10));
  EXPECT_EQ(wire.ReadBytes(2), (std::vector<uint8_t>{0x11, Sample()[11]}));
  wire.Deselect();
  EXPECT_EQ(changes.size(), 1u);
}

TEST_F(ConfigEepromTest, OnChangeOncePerCycleThatChangedTheContents) {
  wire.Run(kEnable);
  wire.Run("1 01 000000 01100110");  // 0x66 into location 0
  wire.Wait(10 * kMs);
  wire.Run("1 01 000000 01100110");  // the same again: nothing changes
  wire.Wait(10 * kMs);
  wire.Run("1 11 000001");  // erase location 1
  wire.Wait(10 * kMs);
  Image first = Changed(0, 0x66);
  Image second = first;
  second[1] = 0xFF;
  EXPECT_EQ(changes, (std::vector<Image>{first, second}));
  EXPECT_EQ(part.contents(), second);
}

}  // namespace
}  // namespace sim
