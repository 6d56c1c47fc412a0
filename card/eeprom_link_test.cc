// The EEPROM link byte by byte on a recording port layer: every byte written
// to the control port, every sample of the status port and where the waits
// fall between them.
#include "card/eeprom_write.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "card/card_base.h"
#include "testing/eeprom_trace.h"
#include "testing/recording_ports.h"
#include "testing/test_screen.h"

namespace card {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using Bytes = std::vector<uint8_t>;

// A braced part such as {0x81} is a single byte, while Bytes(8, 0xFD) in parentheses is eight
// copies.
Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

Bytes Repeat(const Bytes& part, int times) {
  Bytes all;
  for (int i = 0; i < times; ++i) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// One clocked bit with the memory selected takes three writes: DI set, SK up, SK down. 0x81 is
// configuration select plus CS; SK adds 0x02 and DI adds 0x04.
const Bytes kZeroBit = {0x81, 0x83, 0x81};
const Bytes kOneBit = {0x85, 0x87, 0x85};
// Spelled out byte by byte: select (1), start bit (3), two zeros (5), two ones (5), four zeros
// (9), deselect (1), 24 in all. A run writes DI once, then two bytes a clock.
const Bytes kEwen = {0x81, 0x85, 0x87, 0x85, 0x81, 0x83, 0x81, 0x83, 0x81, 0x85, 0x87, 0x85,
                     0x87, 0x85, 0x81, 0x83, 0x81, 0x83, 0x81, 0x83, 0x81, 0x83, 0x81, 0x80};
const Bytes kEwds = Cat({{0x81, 0x85, 0x87, 0x85, 0x81}, Repeat({0x83, 0x81}, 8), {0x80}});

constexpr uint16_t kBase = 0x200;
// Worked out from the base rather than taken from ControlPort, so a wrong SelectCardPorts shows up
// as missing writes.
constexpr uint16_t kControl = kBase + 3;
constexpr uint16_t kStatus = kBase + 1;

// The card at 0x200 on a recording port layer, ControlShadow at 0x80.
class LinkTest : public ::testing::Test {
 protected:
  LinkTest() : screen_(clock_, ports_) {
    platform::InstallConsole(&screen_);
    platform::InstallPorts(&ports_);
    CardBase = kBase;
    SelectCardPorts();
    ControlShadow = 0x80;
  }
  Bytes Written() const { return ports_.WritesTo(kControl); }
  // Status bytes answered one per sample, in order; the bus's 0xFF after them.
  void AnswerStatus(Bytes answers) {
    // The position n lives in the callback, so each AnswerStatus call starts again at its first
    // sample. The port is ignored: every read uses up one answer.
    ports_.on_read = [answers, n = size_t{0}](uint16_t) mutable {
      return n < answers.size() ? answers[n++] : uint8_t{0xFF};
    };
  }

  platform::VirtualClock clock_;
  test_support::RecordingPorts ports_;
  test_support::WaitLog screen_;
};

// The shadow starts at 0x84, not at rest, so that a reset to 0x80 inside SelectCardPorts would be
// noticed.
TEST_F(LinkTest, SelectCardPortsTakesThePortsFromCardBaseWithoutAccess) {
  CardBase = 0x330;
  ControlShadow = 0x84;
  SelectCardPorts();
  EXPECT_EQ(ControlPort, 0x333);
  EXPECT_EQ(StatusPort, 0x331);
  EXPECT_EQ(ControlShadow, 0x84);
  EXPECT_TRUE(ports_.accesses().empty());
}

TEST_F(LinkTest, WriteEnableAndDisableSendTheirBytesFromRest) {
  struct Case {
    const char* name;
    void (*step)();
    const Bytes& bytes;
    size_t writes;
  };
  for (const Case& c :
       {Case{"EWEN", EepromWriteEnable, kEwen, 24}, Case{"EWDS", EepromWriteDisable, kEwds, 22}}) {
    SCOPED_TRACE(c.name);
    ports_.Clear();
    // Both instructions are compared from rest; with DI still up the first byte would be 0x85
    // instead of 0x81.
    ControlShadow = 0x80;
    c.step();
    EXPECT_THAT(Written(), ElementsAreArray(c.bytes));
    EXPECT_EQ(Written().size(), c.writes);
    EXPECT_EQ(ControlShadow, 0x80);
    EXPECT_TRUE(screen_.waits.empty());
  }
}

// The port's last byte is 0x85 while the shadow already holds 0x81. A step that follows must
// therefore write DI before it clocks, as EepromBitRun does.
TEST_F(LinkTest, StartBitLeavesDataLineUpOnThePortButClearedInTheShadow) {
  EepromSelect();
  EepromStartBit();
  EXPECT_THAT(Written(), ElementsAre(0x81, 0x85, 0x87, 0x85));
  EXPECT_EQ(ControlShadow, 0x81);
  // The first opcode bit of a read then sets DI with a write of its own.
  EepromReadOpcode();
  EXPECT_THAT(Written(), ElementsAreArray(Cat({{0x81}, kOneBit, kOneBit, kZeroBit})));
}

// The accesses of EepromRead(0) from ControlShadow 0x80 on an empty bus.
std::vector<test_support::PortAccess> ReadOfLocationZero() {
  std::vector<test_support::PortAccess> all;
  for (uint8_t b : Cat({{0x81}, kOneBit, kOneBit, kZeroBit, Repeat(kZeroBit, 6)})) {
    all.push_back(test_support::Out(kControl, b));
  }
  // Each data bit is SK up, SK down, then one sample. Sampling before the fall would change this
  // order and fail the comparison.
  for (int i = 0; i < 8; ++i) {
    all.push_back(test_support::Out(kControl, 0x83));
    all.push_back(test_support::Out(kControl, 0x81));
    all.push_back(test_support::In(kStatus, 0xFF));
  }
  all.push_back(test_support::Out(kControl, 0x80));
  return all;
}

TEST_F(LinkTest, ReadOfLocationZeroSamplesAfterEachFallingClock) {
  EXPECT_EQ(EepromRead(0), 0xFF);  // the empty bus
  EXPECT_THAT(ports_.accesses(), ElementsAreArray(ReadOfLocationZero()));
  // Select 1, start bit 3, opcode 6, address 18, eight clocks 16, deselect 1.
  EXPECT_EQ(Written().size(), 45u);
  EXPECT_EQ(ControlShadow, 0x80);
  EXPECT_TRUE(screen_.waits.empty());
}

// The last address bit of an odd location is 1 and nothing clears DI afterwards, so the data
// clocks run as 0x87, 0x85 and the deselect leaves 0x84.
TEST_F(LinkTest, ReadOfAnOddLocationLeavesDataLineUpForTheNextInstruction) {
  EepromRead(1);
  EXPECT_THAT(Written(), ElementsAreArray(Cat({{0x81},
                                               kOneBit,
                                               kOneBit,
                                               kZeroBit,
                                               Repeat(kZeroBit, 5),
                                               kOneBit,
                                               Repeat({0x87, 0x85}, 8),
                                               {0x84}})));
  EXPECT_EQ(ControlShadow, 0x84);

  ports_.Clear();
  EepromRead(0);
  Bytes next = Written();
  ASSERT_FALSE(next.empty());
  // The select adds CS to the leftover 0x84. The start bit raises DI anyway, so only this first
  // byte differs.
  EXPECT_EQ(next.front(), 0x85);
  // From there on it is the read of location 0 again.
  next.erase(next.begin());
  EXPECT_THAT(
      next,
      ElementsAreArray(
          Cat({kOneBit, kOneBit, kZeroBit, Repeat(kZeroBit, 6), Repeat({0x83, 0x81}, 8), {0x80}})));
}

TEST_F(LinkTest, OnlyTheLowSixLocationBitsAreSent) {
  struct Case {
    uint16_t location;
    uint16_t same_as;
  };
  // 0xFFC5 ends in the six bits 000101, hence 5; 127 ends in 111111, hence 63.
  for (const Case& c : {Case{64, 0}, Case{127, 63}, Case{0xFFC5, 5}, Case{0x8000, 0}}) {
    SCOPED_TRACE(c.location);
    ports_.Clear();
    ControlShadow = 0x80;
    EepromRead(c.same_as);
    const auto expected = ports_.accesses();
    ports_.Clear();
    // Needed before both reads: after the odd locations 63 and 5 the shadow is 0x84, which would
    // change the second read's first byte.
    ControlShadow = 0x80;
    EepromRead(c.location);
    EXPECT_THAT(ports_.accesses(), ElementsAreArray(expected));
  }
}

TEST_F(LinkTest, AddressBitsGoMostSignificantFirst) {
  // 0x25 = 100101: after the start bit and the opcode 1 0.
  EepromRead(0x25);
  const Bytes w = Written();
  // The ten bytes skipped are the select (1), the start bit (3) and the opcode (6). Six address
  // bits of three bytes each follow, up to index 28.
  const Bytes address(w.begin() + 10, w.begin() + 28);
  EXPECT_THAT(address,
              ElementsAreArray(Cat({kOneBit, kZeroBit, kZeroBit, kOneBit, kZeroBit, kOneBit})));
}

TEST_F(LinkTest, OnlyTheDataBitOfTheStatusByteCounts) {
  struct Case {
    Bytes samples;
    uint8_t result;
  };
  // The first sample becomes D7: a lone 0x02 in second place sets D6 and gives 0x40. 0xFD has
  // every bit except DO and so counts as 0.
  const Case cases[] = {
      {Bytes(8, 0xFD), 0x00},  // every bit but DO
      {Bytes(8, 0x02), 0xFF},  // DO alone
      {{0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, 0x40},
      {{0x02, 0x00, 0x02, 0x00, 0x00, 0x02, 0x00, 0x02}, 0xA5},
      {{0xFD, 0xFD, 0xFD, 0xFD, 0xFD, 0xFD, 0xFD, 0xFF}, 0x01},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.samples));
    ports_.Clear();
    AnswerStatus(c.samples);
    EXPECT_EQ(EepromRead(0), c.result);
  }
}

// EepromWrite is an enable, the instruction, an empty select for the write cycle, and a disable:
// 24 + 53 + 2 + 22 = 101 writes.
TEST_F(LinkTest, WriteSendsInstructionAndDataAndWaitsWithTheEepromSelected) {
  EepromWrite(0, 0x6C);
  const Bytes write_instruction = Cat({{0x81},
                                       kOneBit,
                                       kZeroBit,
                                       kOneBit,
                                       Repeat(kZeroBit, 6),
                                       // 0x6C = 0 1 1 0 1 1 0 0
                                       kZeroBit,
                                       kOneBit,
                                       kOneBit,
                                       kZeroBit,
                                       kOneBit,
                                       kOneBit,
                                       kZeroBit,
                                       kZeroBit,
                                       {0x80}});
  const Bytes expected = Cat({kEwen, write_instruction, {0x81, 0x80}, kEwds});
  EXPECT_THAT(Written(), ElementsAreArray(expected));
  EXPECT_EQ(Written().size(), 101u);
  // The only wait: between the select and the deselect of the write cycle.
  const size_t cycle_select = kEwen.size() + write_instruction.size() + 1;
  EXPECT_THAT(screen_.waits, ElementsAre(test_support::Wait{cycle_select, 100}));
  EXPECT_EQ(clock_.now_ms(), 100u);
  EXPECT_EQ(ControlShadow, 0x80);
  // No status read is made, so the end of the write cycle rests on the 100 ms wait alone.
  for (const test_support::PortAccess& a : ports_.accesses()) EXPECT_TRUE(a.is_write) << a;
  // Read back as the memory takes the bits on its rising clock edges.
  EXPECT_THAT(test_support::Operations(ports_.accesses()),
              ElementsAre("0x203 EWEN", "0x203 WRITE 0 6C", "0x203 EWDS"));
}

// The final data bit of 0x01 is 1, so DI stays up through the deselect and the write cycle. The
// zeros of EWDS bring it down, which is why the shadow still ends at 0x80.
TEST_F(LinkTest, WriteOfAnOddValueKeepsDataLineUpThroughTheWriteCycle) {
  EepromWrite(0, 0x01);
  const Bytes w = Written();
  // Stops the test here on a wrong length, since the iterators below count back from the end.
  ASSERT_EQ(w.size(), 101u);
  // Last data bit, deselect, write cycle, then EWDS from DI up.
  const Bytes tail(w.end() - 22 - 6, w.end() - 22);
  EXPECT_THAT(tail, ElementsAre(0x85, 0x87, 0x85, 0x84, 0x85, 0x84));
  const Bytes ewds(w.end() - 22, w.end());
  EXPECT_THAT(ewds, ElementsAreArray(Cat({{0x85}, Bytes(kEwds.begin() + 1, kEwds.end())})));
  EXPECT_THAT(screen_.waits, ElementsAre(test_support::Wait{w.size() - 22 - 1, 100}));
  EXPECT_EQ(ControlShadow, 0x80);
}

TEST_F(LinkTest, EraseAllSendsEralBetweenEnableAndDisable) {
  EepromEraseAll();
  // Opcode 00 and address 10xxxx go out as runs of two zeros, a one and five zeros. With select,
  // start bit and deselect that is 24 writes, so the total is 24 + 24 + 2 + 22 = 72.
  const Bytes eral = Cat({{0x81},
                          kOneBit,
                          {0x81, 0x83, 0x81, 0x83, 0x81},
                          kOneBit,
                          {0x81},
                          Repeat({0x83, 0x81}, 5),
                          {0x80}});
  const Bytes expected = Cat({kEwen, eral, {0x81, 0x80}, kEwds});
  EXPECT_THAT(Written(), ElementsAreArray(expected));
  EXPECT_EQ(Written().size(), 72u);
  EXPECT_THAT(screen_.waits, ElementsAre(test_support::Wait{kEwen.size() + eral.size() + 1, 100}));
  EXPECT_THAT(test_support::Operations(ports_.accesses()),
              ElementsAre("0x203 EWEN", "0x203 ERAL", "0x203 EWDS"));
}

TEST_F(LinkTest, ReloadWritesItsCodeAloneAndLeavesTheShadow) {
  SendReload();
  EXPECT_THAT(ports_.accesses(), ElementsAre(test_support::Out(kControl, 0x88)));
  EXPECT_EQ(ControlShadow, 0x80);
  EXPECT_THAT(screen_.waits, ElementsAre(test_support::Wait{1, 200}));
  EXPECT_EQ(clock_.now_ms(), 200u);
  // The next step's first write takes the reload bit off the port.
  EepromRead(0);
  // Index 0 is the reload's 0x88. The shadow never took the reload bit, so the select that follows
  // writes 0x81.
  EXPECT_EQ(Written().at(1), 0x81);
}

// Location 3 is odd and leaves DI up in the shadow. A reload composed from the shadow would send
// 0x8C; the fixed code stays 0x88 and the shadow keeps its 0x84.
TEST_F(LinkTest, ReloadAfterAnOddReadStillWritesItsFixedCode) {
  EepromRead(3);
  ports_.Clear();
  SendReload();
  EXPECT_THAT(Written(), ElementsAre(0x88));
  EXPECT_EQ(ControlShadow, 0x84);
}

}  // namespace
}  // namespace card
