// The measuring against the simulated bench: what it leaves on the bus and
// in the card's memory, and how a signal ends it.
#include "aiocheck/measuring.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

#include "aiocheck/check_signals.h"
#include "testing/aiocheck_bench_run.h"
#include "testing/eeprom_trace.h"

namespace aiocheck {
namespace {

TEST(Measuring, ReadsTheEepromOnlyAndLeavesTheOutputsAtZero) {
  test_support::BenchRun run(sim::BenchSetup::Default());
  run.Check({}, test_support::ShippedExpectations());
  // The configuration lines: writes to the D/A register with bit 7 set.
  std::vector<test_support::PortAccess> lines;
  for (const test_support::PortAccess& a : run.recorder.accesses()) {
    if (a.is_write && a.port == 0x203 && (a.value & 0x80)) lines.push_back(a);
  }
  const std::vector<std::string> ops = test_support::DecodeInstructions(lines);
  const std::vector<std::string> reads = {"0x203 READ 0", "0x203 READ 1", "0x203 READ 2",
                                          "0x203 READ 3", "0x203 READ 4", "0x203 READ 5",
                                          "0x203 READ 6"};
  EXPECT_EQ(ops, reads);
  EXPECT_EQ(run.card().dac_code(), 0);
  EXPECT_EQ(run.card().digital_outputs(), 0);
  // The last writes to the D/A and the digital outputs are zeros.
  const std::vector<uint8_t> dac = run.recorder.WritesTo(0x203);
  ASSERT_GE(dac.size(), 2u);
  EXPECT_EQ(dac[dac.size() - 2], 0x00);
  EXPECT_EQ(dac.back(), 0x40);
  EXPECT_EQ(run.recorder.WritesTo(0x200).back(), 0x00);
}

// Notes a signal once the bus has seen a number of accesses, as a signal
// arriving at that moment of the run would.
class SignalAt final : public platform::Ports {
 public:
  SignalAt(platform::Ports& inner, uint64_t at) : inner_(inner), at_(at) {}
  void Out(uint16_t port, uint8_t value) override {
    Count();
    inner_.Out(port, value);
  }
  uint8_t In(uint16_t port) override {
    Count();
    return inner_.In(port);
  }
  uint16_t TickCount() override { return inner_.TickCount(); }

 private:
  void Count() {
    if (++accesses_ == at_) NoteStopSignal(SIGTERM);
  }
  platform::Ports& inner_;
  uint64_t at_;
  uint64_t accesses_ = 0;
};

class StopSignalCases : public ::testing::TestWithParam<uint64_t> {};

// The access during which the signal comes is the last of the measuring;
// only the three writes that set the outputs to 0 follow it.
TEST_P(StopSignalCases, EndsAtTheNextAccessWithTheOutputsAtZero) {
  test_support::BenchRun run(sim::BenchSetup::Default());
  SignalAt signal(run.recorder, GetParam());
  platform::InstallPorts(&signal);
  Measurements m;
  int stopped_by = 0;
  try {
    MeasureCard({}, Expectations{}, m, nullptr, test_support::BenchRun::Timing());
  } catch (const Stopped& stopped) {
    stopped_by = stopped.signal;
  }
  NoteStopSignal(0);
  EXPECT_EQ(stopped_by, SIGTERM);
  EXPECT_EQ(run.card().dac_code(), 0);
  EXPECT_EQ(run.card().digital_outputs(), 0);
  EXPECT_EQ(run.recorder.WritesTo(0x203).back(), 0x40);
  EXPECT_EQ(run.recorder.WritesTo(0x200).back(), 0x00);
  const auto& accesses = run.recorder.accesses();
  ASSERT_EQ(accesses.size(), GetParam() + 3);
  EXPECT_EQ(accesses[GetParam()], test_support::Out(0x203, 0x00));
  EXPECT_EQ(accesses[GetParam() + 1], test_support::Out(0x203, 0x40));
  EXPECT_EQ(accesses[GetParam() + 2], test_support::Out(0x200, 0x00));
}

// In the comparator probe, in the memory read, in the digital walk (outputs
// set), in the D/A sweep (output high), in the conversion-time blocks at
// the end.
INSTANTIATE_TEST_SUITE_P(Moments, StopSignalCases,
                         ::testing::Values(100u, 300u, 580u, 150000u, 195000u));

// The expect file's conversions a code is a floor: a quiet card, which
// needs one, is converted that many times at every D/A code.
TEST(Measuring, TakesAtLeastTheConversionsACodeAskedFor) {
  for (const int asked : {1, 4}) {
    test_support::BenchRun run(sim::BenchSetup::Default());
    Expectations expect = test_support::ShippedExpectations();
    expect.conversions_per_code = asked;
    Measurements m;
    MeasureCard({}, expect, m, nullptr, test_support::BenchRun::Timing());
    EXPECT_EQ(m.conversions_per_code, asked);
    // The D/A-wired input reads each code as often.
    uint64_t sweep_reads = 0;
    for (const uint32_t count : m.histogram) sweep_reads += count;
    EXPECT_EQ(sweep_reads, static_cast<uint64_t>(asked) * kCodes);
  }
}

}  // namespace
}  // namespace aiocheck
