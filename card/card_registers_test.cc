/*
 * Checks the register operations by the exact port traffic they produce as well as by their
 * results. The fixture puts a recording port layer in place of the bus; tests that read script the
 * answers through on_read, then select a base, run an operation and compare the log with literal
 * bytes. One test follows a whole conversion, a table covers edge values, and two more pin the
 * trial left after a conversion and the effect of selecting a card. CardBase is a global that
 * outlives a test, so each test selects its own base before any access.
 */
#include "card/card_registers.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

#include "platform/ports.h"
#include "testing/recording_ports.h"

namespace card {
namespace {
using ::testing::ElementsAreArray;

// GoogleTest builds a new fixture for each test, so one test's accesses never show in another's
// log.
class CardRegistersTest : public ::testing::Test {
 protected:
  CardRegistersTest() { platform::InstallPorts(&ports_); }
  test_support::RecordingPorts ports_;
};

// Channel 5 at 0x300 with an input whose comparator reads 1 exactly for trial
// codes above 0x9A5: every access of the conversion, step by step.
TEST_F(CardRegistersTest, ConvertChannelFollowsTheSuccessiveApproximation) {
  // Plays the comparator from the log itself, so it answers whatever trial the code really wrote.
  // It relies on being called before the read is logged: the last two entries must still be the
  // high and low writes.
  ports_.on_read = [this](uint16_t) -> uint8_t {
    // The trial is in the two writes just before the read.
    const auto& log = ports_.accesses();
    // The mask strips the channel: high byte 0x58 and low byte 0x00 give trial 0x800. A trial
    // equal to 0x9A5 reads 0 and is kept, so the search ends on 0x9A5 exactly.
    const uint16_t trial = ((log[log.size() - 2].value & 0x0F) << 8) | log.back().value;
    // Bits other than the comparator are set to show they are ignored.
    return trial > 0x9A5 ? 0xFF : 0xFE;
  };
  SelectCard(0x300);

  const uint16_t result = ConvertChannel(5);

  struct Step {
    uint8_t high, low, comparator_byte;
  };
  // Each high byte is channel 5 in the upper four bits with trial bits 11..8 below. Trial 0x800 is
  // kept, 0xC00 and 0xA00 are dropped, 0x900 is kept, and so on down to 0x9A5.
  const Step steps[12] = {
      {0x58, 0x00, 0xFE}, {0x5C, 0x00, 0xFF}, {0x5A, 0x00, 0xFF}, {0x59, 0x00, 0xFE},
      {0x59, 0x80, 0xFE}, {0x59, 0xC0, 0xFF}, {0x59, 0xA0, 0xFE}, {0x59, 0xB0, 0xFF},
      {0x59, 0xA8, 0xFF}, {0x59, 0xA4, 0xFE}, {0x59, 0xA6, 0xFF}, {0x59, 0xA5, 0xFE},
  };
  std::vector<test_support::PortAccess> expected = {test_support::Out(0x302, 0x50),
                                                    test_support::Out(0x302, 0x50),
                                                    test_support::Out(0x302, 0x50)};
  // Twelve steps of three accesses after the three channel writes make 39 in all.
  for (const Step& s : steps) {
    expected.push_back(test_support::Out(0x302, s.high));
    expected.push_back(test_support::Out(0x301, s.low));
    expected.push_back(test_support::In(0x301, s.comparator_byte));
  }
  EXPECT_THAT(ports_.accesses(), ElementsAreArray(expected));
  EXPECT_EQ(result, 0x9A5);
}

// The access sequences of the register operations at their edges.
TEST_F(CardRegistersTest, OperationsPutTheirBytesOnTheBus) {
  struct Case {
    const char* what;
    uint16_t base;
    // A plain function pointer, so the lambdas capture nothing; those running a void operation use
    // the comma operator to yield 0.
    uint16_t (*run)();  // returns the operation's result, 0 when it has none
    uint8_t bus_byte;   // what every read returns
    // May be only the start of the sequence: the conversions list 6 or 8 of their 39 accesses, and
    // access_count covers the rest.
    std::vector<test_support::PortAccess> first_accesses;
    size_t access_count;
    uint16_t result;
  };
  // The D/A bytes come from splitting the code into six-bit halves: 0xABC gives 0x3C, then 0x2A
  // with the half-select bit 0x40 added, 0x6A.
  const std::vector<Case> cases = {
      {"WriteDac(0)",
       0x200,
       [] { return WriteDac(0), uint16_t{0}; },
       0xFF,
       {test_support::Out(0x203, 0x00), test_support::Out(0x203, 0x40)},
       2,
       0},
      {"WriteDac(4095)",
       0x200,
       [] { return WriteDac(4095), uint16_t{0}; },
       0xFF,
       {test_support::Out(0x203, 0x3F), test_support::Out(0x203, 0x7F)},
       2,
       0},
      {"WriteDac(2048)",
       0x200,
       [] { return WriteDac(2048), uint16_t{0}; },
       0xFF,
       {test_support::Out(0x203, 0x00), test_support::Out(0x203, 0x60)},
       2,
       0},
      {"WriteDac(4096) ignores bit 12",
       0x200,
       [] { return WriteDac(4096), uint16_t{0}; },
       0xFF,
       {test_support::Out(0x203, 0x00), test_support::Out(0x203, 0x40)},
       2,
       0},
      {"WriteDac(0xFFFF) ignores bits 15..12",
       0x200,
       [] { return WriteDac(0xFFFF), uint16_t{0}; },
       0xFF,
       {test_support::Out(0x203, 0x3F), test_support::Out(0x203, 0x7F)},
       2,
       0},
      {"ConvertChannel(17) converts channel 1",
       0x200,
       [] { return ConvertChannel(17); },
       0xFF,
       {test_support::Out(0x202, 0x10), test_support::Out(0x202, 0x10),
        test_support::Out(0x202, 0x10), test_support::Out(0x202, 0x18),
        test_support::Out(0x201, 0x00), test_support::In(0x201, 0xFF)},
       39,
       0},
      // A missing card: every comparator read is 1, every trial bit dropped.
      {"comparator always 1",
       0x200,
       [] { return ConvertChannel(0); },
       0xFF,
       {test_support::Out(0x202, 0x00), test_support::Out(0x202, 0x00),
        test_support::Out(0x202, 0x00), test_support::Out(0x202, 0x08),
        test_support::Out(0x201, 0x00), test_support::In(0x201, 0xFF),
        test_support::Out(0x202, 0x04), test_support::Out(0x201, 0x00)},
       39,
       0},
      // Every trial bit kept; bits 7..1 of the read do not count.
      {"comparator always 0",
       0x200,
       [] { return ConvertChannel(15); },
       0xFE,
       {test_support::Out(0x202, 0xF0), test_support::Out(0x202, 0xF0),
        test_support::Out(0x202, 0xF0), test_support::Out(0x202, 0xF8),
        test_support::Out(0x201, 0x00), test_support::In(0x201, 0xFE),
        test_support::Out(0x202, 0xFC), test_support::Out(0x201, 0x00)},
       39,
       4095},
      {"ConvertChannel at 0x3F8",
       0x3F8,
       [] { return ConvertChannel(2); },
       0xFE,
       {test_support::Out(0x3FA, 0x20), test_support::Out(0x3FA, 0x20),
        test_support::Out(0x3FA, 0x20), test_support::Out(0x3FA, 0x28),
        test_support::Out(0x3F9, 0x00), test_support::In(0x3F9, 0xFE)},
       39,
       4095},
      {"WriteDac at 0x3F8",
       0x3F8,
       [] { return WriteDac(0xABC), uint16_t{0}; },
       0xFF,
       {test_support::Out(0x3FB, 0x3C), test_support::Out(0x3FB, 0x6A)},
       2,
       0},
      {"WriteDigital at 0x3F8",
       0x3F8,
       [] { return WriteDigital(0xA5), uint16_t{0}; },
       0xFF,
       {test_support::Out(0x3F8, 0xA5)},
       1,
       0},
      {"WriteTrialCode: low half first, multiplexer field 0",
       0x3F8,
       [] { return WriteTrialCode(0xABC), uint16_t{0}; },
       0xFF,
       {test_support::Out(0x3F9, 0xBC), test_support::Out(0x3FA, 0x0A)},
       2,
       0},
      {"WriteTrialCode keeps code bits 15..12 off the multiplexer",
       0x200,
       [] { return WriteTrialCode(0xF123), uint16_t{0}; },
       0xFF,
       {test_support::Out(0x201, 0x23), test_support::Out(0x202, 0x01)},
       2,
       0},
      {"ReadDigital at 0x3F8",
       0x3F8,
       [] { return uint16_t{ReadDigital()}; },
       0x5A,
       {test_support::In(0x3F8, 0x5A)},
       1,
       0x5A},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The log would otherwise still hold the previous case's accesses and spoil both the count and
    // the prefix.
    ports_.Clear();
    ports_.on_read = [&c](uint16_t) { return c.bus_byte; };
    // Must precede run(), which works out its ports from the base in force at that moment.
    SelectCard(c.base);
    const uint16_t result = c.run();
    const auto& log = ports_.accesses();
    // An ASSERT, not an EXPECT: it leaves the test on a wrong count, so the prefix below is not
    // cut from a log that is too short.
    ASSERT_EQ(log.size(), c.access_count);
    EXPECT_THAT(
        std::vector<test_support::PortAccess>(log.begin(), log.begin() + c.first_accesses.size()),
        ElementsAreArray(c.first_accesses));
    EXPECT_EQ(result, c.result);
  }
}

// The last trial of a conversion stays on the comparison D/A: bit 0 set.
TEST_F(CardRegistersTest, ConversionEndsOnTrialWithLowestBitSet) {
  SelectCard(0x310);
  // With every trial dropped the result is 0, yet the last trial written is 0x001, which tells the
  // leftover trial apart from the result.
  ports_.on_read = [](uint16_t) -> uint8_t { return 1; };
  ConvertChannel(3);
  EXPECT_EQ(ports_.WritesTo(0x311).back(), 0x01);
  // Channel 3 stays in the upper bits, with trial bits 11..8 at zero.
  EXPECT_EQ(ports_.WritesTo(0x312).back(), 0x30);
}

TEST_F(CardRegistersTest, SelectCardTouchesNoPortAndMovesEveryLaterAccess) {
  SelectCard(0x200);
  SelectCard(0x320);
  // Checked before the write below, while two selections are the only calls made.
  EXPECT_TRUE(ports_.accesses().empty());
  EXPECT_EQ(CardBase, 0x320);
  WriteDigital(7);
  EXPECT_THAT(ports_.accesses(), ElementsAreArray({test_support::Out(0x320, 7)}));
}

}  // namespace
}  // namespace card
