// The judgement of whole check runs against the simulated bench: what the
// rows say for healthy and broken benches.
#include "aiocheck/judging.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "aiocheck/json_report.h"
#include "aiocheck/text_report.h"
#include "check_report/report_json.h"
#include "testing/aiocheck_bench_run.h"
#include "transfer_plot/transfer_plot.h"

namespace aiocheck {
namespace {

const CheckRow& Row(const CheckResults& r, int number) {
  return r.rows.at(number - 1);
}

std::string Report(const CheckResults& r) {
  std::string text;
  for (const CheckRow& row : r.rows) {
    text += std::to_string(row.number) + " " + StatusName(row.status) + " " + row.evidence + "\n";
  }
  return text;
}

TEST(Judging, HealthyBenchPassesEveryCheckAgainstTheShippedExpectations) {
  test_support::BenchRun run(sim::BenchSetup::Default());
  const CheckResults r = run.Check({}, test_support::ShippedExpectations());
  ASSERT_EQ(r.rows.size(), 6u);
  for (const CheckRow& row : r.rows) EXPECT_EQ(row.status, CheckStatus::kPass) << Report(r);
  EXPECT_TRUE(r.passed);
  EXPECT_EQ(r.memory.serial, "VX0001");
  ASSERT_TRUE(r.transfer);
  EXPECT_NEAR(r.transfer->offset_codes, 0, 0.01);
  EXPECT_NEAR(r.transfer->gain_percent, 0, 0.01);
  EXPECT_EQ(r.transfer->missing_codes, 0);
  // On the virtual clock a conversion is exactly its 39 cycles of 1 us.
  EXPECT_DOUBLE_EQ(r.timing.microseconds, 39.0);
  EXPECT_TRUE(r.timing.undisturbed);
  EXPECT_NEAR(r.inputs.volts[12], 1.234, 0.002);
}

TEST(Judging, BipolarBenchPassesAndReadsSignedVolts) {
  sim::BenchSetup setup = sim::BenchSetup::Default();
  sim::CardSetup& card = setup.cards[0];
  card.range = sim::InputRange::kBipolar;
  Expectations expect = test_support::ShippedExpectations();
  for (int i = 0; i < 15; ++i) {
    card.inputs[i] = -2.4 + 0.33 * i;
    (*expect.inputs)[i] = card.inputs[i];
  }
  test_support::BenchRun run(setup);
  CheckOptions options;
  options.unipolar = false;
  const CheckResults r = run.Check(options, expect);
  EXPECT_TRUE(r.passed) << Report(r);
  EXPECT_NEAR(r.inputs.volts[0], -2.4, 0.002);
  // The same readings taken as unipolar are 2.5 V off every expectation.
  options.unipolar = true;
  test_support::BenchRun again(setup);
  const CheckResults wrong_range = again.Check(options, expect);
  EXPECT_EQ(Row(wrong_range, 5).status, CheckStatus::kFail);
}

struct BenchCase {
  const char* name;
  void (*change)(sim::BenchSetup&, CheckOptions&, Expectations&);
  int failing_check;  // 0: none
  const char* evidence;
  CheckStatus other_status = CheckStatus::kPass;  // of check 1 when it does not fail
};

class CardCheckCases : public ::testing::TestWithParam<BenchCase> {};

TEST_P(CardCheckCases, ReportNamesTheFault) {
  const BenchCase& c = GetParam();
  sim::BenchSetup setup = sim::BenchSetup::Default();
  CheckOptions options;
  Expectations expect = test_support::ShippedExpectations();
  c.change(setup, options, expect);
  test_support::BenchRun run(setup);
  const CheckResults r = run.Check(options, expect);
  for (const CheckRow& row : r.rows) {
    if (row.number == c.failing_check) {
      EXPECT_EQ(row.status, CheckStatus::kFail) << Report(r);
      EXPECT_NE(row.evidence.find(c.evidence), std::string::npos) << Report(r);
    } else if (c.failing_check != 1) {
      EXPECT_NE(row.status, CheckStatus::kFail) << Report(r);
    }
  }
  EXPECT_EQ(r.passed, c.failing_check == 0) << Report(r);
  if (c.failing_check == 0) {
    EXPECT_NE(Report(r).find(c.evidence), std::string::npos) << Report(r);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Benches, CardCheckCases,
    ::testing::Values(
        BenchCase{"no_card_at_the_address",
                  [](sim::BenchSetup&, CheckOptions& o, Expectations&) { o.address = 0x300; }, 1,
                  "nothing answers"},
        BenchCase{"jumpered_card",
                  [](sim::BenchSetup& s, CheckOptions&, Expectations&) {
                    s.cards[0].eeprom = sim::CardSetup::Image(0x330, "VX0042");
                    s.cards[0].jumper = true;
                  },
                  2, "address jumper, its memory names 0x330"},
        BenchCase{"erased_memory",
                  [](sim::BenchSetup& s, CheckOptions& o, Expectations&) {
                    s.cards[0].eeprom.fill(0xFF);
                    s.cards[0].jumper = true;
                    o.address = 0x200;
                  },
                  2, "the memory is erased (every location reads 0xFF)"},
        BenchCase{"card_at_another_slot",
                  [](sim::BenchSetup& s, CheckOptions& o, Expectations&) {
                    s.cards[0].eeprom = sim::CardSetup::Image(0x340, "VX0007");
                    o.address = 0x340;
                  },
                  0, "serial \"VX0007\""},
        BenchCase{"digital_inputs_not_wired",
                  [](sim::BenchSetup& s, CheckOptions&, Expectations&) {
                    s.cards[0].digital_inputs = 0x00;
                  },
                  3, "bit 7 stuck at 0"},
        BenchCase{"digital_loopback_left_out",
                  [](sim::BenchSetup& s, CheckOptions& o, Expectations&) {
                    s.cards[0].digital_inputs = 0x00;
                    o.digital_loopback = false;
                  },
                  0, "3 SKIP"},
        BenchCase{
            "dac_not_wired",
            [](sim::BenchSetup& s, CheckOptions&, Expectations&) { s.cards[0].dac_to_input = 0; },
            4, "does not follow the D/A output"},
        BenchCase{"dac_on_another_input",
                  [](sim::BenchSetup& s, CheckOptions& o, Expectations& e) {
                    s.cards[0].dac_to_input = 3;
                    s.cards[0].inputs[15] = 2.2;
                    (*e.inputs)[15] = 2.2;
                    o.dac_input = 3;
                  },
                  0, "input 3: noise 0.00 +/- 0.20 codes (limit 1.5), offset +0.0"},
        BenchCase{"input_out_of_tolerance",
                  [](sim::BenchSetup&, CheckOptions&, Expectations& e) { (*e.inputs)[4] = 2.05; },
                  5, "input 5 reads 2.000 V, expected 2.050 V"},
        BenchCase{"readings_listed_without_expectations",
                  [](sim::BenchSetup&, CheckOptions&, Expectations& e) { e.inputs.reset(); }, 0,
                  "5 LIST no expected voltages; read: 1=0.000 2=0.500"},
        BenchCase{
            "conversion_time_against_another_cycle",
            [](sim::BenchSetup&, CheckOptions&, Expectations& e) { e.limits.bus_cycle_us = 0.5; },
            6, "nominal 19.5 us"}),
    [](const ::testing::TestParamInfo<BenchCase>& test) { return std::string(test.param.name); });

struct FaultCase {
  const char* name;
  void (*fault)(sim::CardSetup&);
  std::vector<int> failing;  // the checks that fail, in order
  // The words each failing check's row must hold, in the report's terms;
  // under the check's number negated, words it must not hold.
  std::vector<std::pair<int, const char*>> named;
};

class FaultyCardCases : public ::testing::TestWithParam<FaultCase> {};

TEST_P(FaultyCardCases, FailAndAreNamedAgainstTheShippedExpectations) {
  const FaultCase& c = GetParam();
  sim::BenchSetup setup = sim::BenchSetup::Default();
  c.fault(setup.cards[0]);
  test_support::BenchRun run(setup);
  const CheckResults r = run.Check({}, test_support::ShippedExpectations());
  std::vector<int> failing;
  for (const CheckRow& row : r.rows) {
    if (row.status == CheckStatus::kFail) failing.push_back(row.number);
  }
  EXPECT_EQ(failing, c.failing) << Report(r);
  for (const auto& [check, words] : c.named) {
    const bool held = Row(r, std::abs(check)).evidence.find(words) != std::string::npos;
    EXPECT_EQ(held, check > 0) << "check " << std::abs(check) << (held ? " holds \"" : " lacks \"")
                               << words << "\"\n"
                               << Report(r);
  }
  EXPECT_EQ(r.passed, c.failing.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Faults, FaultyCardCases,
    ::testing::Values(
        FaultCase{"digital_output_stuck",
                  [](sim::CardSetup& c) {
                    c.faults.digital_output_stuck = {{3, 1}};
                  },
                  {3},
                  {{3, "bit 3 stuck at 1"}}},
        FaultCase{"digital_input_stuck",
                  [](sim::CardSetup& c) {
                    c.faults.digital_input_stuck = {{0, 0}};
                  },
                  {3},
                  {{3, "bit 0 stuck at 0"}}},
        FaultCase{"digital_shorted",
                  [](sim::CardSetup& c) {
                    c.faults.digital_shorted = {{1, 6}};
                  },
                  {3},
                  {{3, "bit 1 shorted to bit 6"}}},
        FaultCase{"dac_bit_stuck_at_0",
                  [](sim::CardSetup& c) {
                    c.faults.dac_bit_stuck = {{5, 0}};
                  },
                  {4},
                  // D/A code 31 reads 31, 32 reads 0: the reading falls there.
                  {{4, "D/A output bit 5 stuck at 0"},
                   {4, "missing codes"},
                   {4, "(first falling at D/A code 32)"}}},
        FaultCase{"dac_bit_stuck_at_1",
                  [](sim::CardSetup& c) {
                    c.faults.dac_bit_stuck = {{10, 1}};
                  },
                  {4},
                  {{4, "D/A output bit 10 stuck at 1"}}},
        FaultCase{"input_open",
                  [](sim::CardSetup& c) { c.faults.input_open = {3}; },
                  {5},
                  {{5, "input 3 moves by"}}},
        // A wave where the plug should hold a voltage: the reading moves as
        // an open input's would, and the report does not claim which it is.
        FaultCase{"wave_on_an_input",
                  [](sim::CardSetup& c) {
                    c.signals[1] = {sim::SignalShape::kSine, 1.0, 2.5, 0.5};
                  },
                  {5},
                  {{5, "input 2 moves by"}, {5, "(open input or a changing signal)"}}},
        FaultCase{"inputs_shorted",
                  [](sim::CardSetup& c) {
                    c.faults.inputs_shorted = {{2, 7}};
                  },
                  {5},
                  {{5, "inputs 2 and 7 shorted (both 1.750 V, expected 0.500 V and 3.000 V)"}}},
        FaultCase{"comparator_offset_up",
                  [](sim::CardSetup& c) { c.faults.comparator_offset_lsb = 10; },
                  {4, 5},
                  {{4, "offset +10.0 +/- 0.6 codes"}, {5, "input 2 reads 0.513 V, expected 0.500 V"}}},
        FaultCase{"comparator_offset_down",
                  [](sim::CardSetup& c) { c.faults.comparator_offset_lsb = -6; },
                  {4},
                  {{4, "offset -6.0 +/- 0.6 codes"}}},
        FaultCase{"trial_bit_stuck_at_1",
                  [](sim::CardSetup& c) {
                    c.faults.trial_bit_stuck = {{5, 1}};
                  },
                  {4},
                  // The inputs read as the faulty converter reads their voltages.
                  {{4, "comparison D/A (trial) bit 5 stuck at 1"},
                   {5, "as the converter of check 4 reads them"}}},
        FaultCase{"trial_bit_stuck_at_0",
                  [](sim::CardSetup& c) {
                    c.faults.trial_bit_stuck = {{3, 0}};
                  },
                  {4},
                  {{4, "comparison D/A (trial) bit 3 stuck at 0"}}},
        // Inputs from 1.25 to 2.5 V all read 2.497 V: the held bit, not a
        // short between them.
        FaultCase{"trial_bit_10_stuck_at_0_names_no_input",
                  [](sim::CardSetup& c) {
                    c.faults.trial_bit_stuck = {{10, 0}};
                  },
                  {4},
                  {{4, "comparison D/A (trial) bit 10 stuck at 0"},
                   {5, "as the converter of check 4 reads them"}}},
        // Through the held bit, an input that is open or shorted still is.
        FaultCase{"an_open_input_behind_trial_bit_10_stuck_at_0",
                  [](sim::CardSetup& c) {
                    c.faults.trial_bit_stuck = {{10, 0}};
                    c.faults.input_open = {3};
                  },
                  {4, 5},
                  {{4, "comparison D/A (trial) bit 10 stuck at 0"}, {5, "input 3 moves by"}}},
        FaultCase{"shorted_inputs_behind_trial_bit_10_stuck_at_0",
                  [](sim::CardSetup& c) {
                    c.faults.trial_bit_stuck = {{10, 0}};
                    c.faults.inputs_shorted = {{2, 7}};
                  },
                  {4, 5},
                  {{4, "comparison D/A (trial) bit 10 stuck at 0"},
                   {5, "inputs 2 and 7 shorted"}}},
        // With noise, inputs near a jump of the held bit's answers read far
        // apart from one conversion to the next: no moving signal either.
        FaultCase{"noisy_trial_bit_9_stuck_at_1_names_no_input",
                  [](sim::CardSetup& c) {
                    c.faults.trial_bit_stuck = {{9, 1}};
                    c.noise_lsb = 1.0;
                  },
                  {4},
                  {{4, "comparison D/A (trial) bit 9 stuck at 1"},
                   {5, "as the converter of check 4 reads them"}}},
        FaultCase{"a_digital_and_a_dac_fault",
                  [](sim::CardSetup& c) {
                    c.faults.dac_bit_stuck = {{5, 0}};
                    c.faults.digital_output_stuck = {{3, 1}};
                  },
                  {3, 4},
                  {{3, "bit 3 stuck at 1"}, {4, "D/A output bit 5 stuck at 0"}}},
        FaultCase{"a_dac_and_a_trial_fault",
                  [](sim::CardSetup& c) {
                    c.faults.dac_bit_stuck = {{2, 1}};
                    c.faults.trial_bit_stuck = {{7, 0}};
                  },
                  {4},
                  {{4, "D/A output bit 2 stuck at 1 and comparison D/A (trial) bit 7 stuck at 0"}}},
        // The inputs whose codes the held bit moves spread more than the
        // noise: the noise is taken without them, and is over its limit.
        FaultCase{"held_trial_bit_does_not_hide_the_noise",
                  [](sim::CardSetup& c) {
                    c.noise_lsb = 2.0;
                    c.faults.trial_bit_stuck = {{5, 1}};
                  },
                  {4},
                  {{4, "the converter's noise of"}, {4, "comparison D/A (trial) bit 5 stuck at 1"}}},
        FaultCase{"noise_alone_passes_with_more_conversions",
                  [](sim::CardSetup& c) { c.noise_lsb = 0.5; },
                  {},
                  {{4, "noise 0.4"}, {4, " conversions a code"}}},
        // Inputs 6 and 8 shorted read 3.0 V, input 7's voltage: input 7
        // reads its own, shifted by the comparator's offset as every input
        // is, and is no part of the short.
        FaultCase{"shorted_inputs_beside_a_comparator_9_codes_high",
                  [](sim::CardSetup& c) {
                    c.faults.comparator_offset_lsb = 9;
                    c.faults.inputs_shorted = {{6, 8}};
                  },
                  {4, 5},
                  {{5, "inputs 6 and 8 shorted"}, {-5, "inputs 6 and 7"}, {-5, "inputs 7 and 8"}}},
        // The held trial bit sets bit 8 of every reading the held D/A bit
        // clears: the sweep reads as D/A bit 8 held high alone, the other
        // inputs as that never would (and as no short either).
        FaultCase{"trial_bit_8_and_d_a_bit_8_low",
                  [](sim::CardSetup& c) {
                    c.faults.dac_bit_stuck = {{8, 0}};
                    c.faults.trial_bit_stuck = {{8, 0}};
                  },
                  {4},
                  {{4, "D/A output bit 8 stuck at 0 and comparison D/A (trial) bit 8 stuck at 0"},
                   {-4, "D/A output bit 8 stuck at 1"}}}),
    [](const ::testing::TestParamInfo<FaultCase>& test) {
                           return std::string(test.param.name);
                         });

}  // namespace
}  // namespace aiocheck

namespace aiocheck {
namespace {

// The held bits at both ends of the code, of either D/A at either level,
// each found and named first. Bit 0 of the D/A output at one level reads
// exactly as at the other with the comparator a code off, and the report
// says the plug cannot tell them apart.
struct EdgeBit {
  BitFault fault;
  bool ambiguous;
};

class EdgeBitCases : public ::testing::TestWithParam<EdgeBit> {};

TEST_P(EdgeBitCases, AreFoundAndNamedFirst) {
  const BitFault f = GetParam().fault;
  sim::BenchSetup setup = sim::BenchSetup::Default();
  auto& held = f.kind == BitFault::Kind::kDacBit ? setup.cards[0].faults.dac_bit_stuck
                                                 : setup.cards[0].faults.trial_bit_stuck;
  held = {{f.bit, f.level}};
  test_support::BenchRun run(setup);
  const CheckResults r = run.Check({}, test_support::ShippedExpectations());
  EXPECT_EQ(Row(r, 4).status, CheckStatus::kFail) << Report(r);
  EXPECT_NE(Row(r, 5).status, CheckStatus::kFail) << Report(r);
  ASSERT_TRUE(r.transfer);
  ASSERT_FALSE(r.transfer->candidates.empty()) << Report(r);
  EXPECT_EQ(r.transfer->candidates.front().faults, std::vector<BitFault>{f}) << Report(r);
  EXPECT_EQ(r.transfer->candidates.size() > 1, GetParam().ambiguous) << Report(r);
  EXPECT_EQ(Row(r, 4).evidence.find("cannot tell them apart") != std::string::npos,
            GetParam().ambiguous)
      << Report(r);
}

using K = BitFault::Kind;
INSTANTIATE_TEST_SUITE_P(
    Bits, EdgeBitCases,
    ::testing::Values(EdgeBit{{K::kDacBit, 0, 0}, true}, EdgeBit{{K::kDacBit, 0, 1}, true},
                      EdgeBit{{K::kDacBit, 11, 0}, false}, EdgeBit{{K::kDacBit, 11, 1}, false},
                      // The other level with the comparator a code off reads alike.
                      EdgeBit{{K::kTrialBit, 0, 0}, true}, EdgeBit{{K::kTrialBit, 0, 1}, true},
                      // Held low, bit 11 reads every input below mid-range 2048
                      // codes high: so does bit 11 held high with the comparator
                      // 2048 codes high, and the plug cannot tell them apart.
                      EdgeBit{{K::kTrialBit, 11, 0}, true}, EdgeBit{{K::kTrialBit, 11, 1}, false}));

// Held bits named with the offsets they need: every explanation that reads
// alike on this plug, whichever of them the card holds, and an offset over
// its limit said to be so.
struct TwinCase {
  const char* name;
  void (*fault)(sim::CardFaults&);
  std::vector<const char*> named;  // in the row of check 4
  double noise = 0;
  uint64_t seed = 0;  // the bench file's
};

class TwinCases : public ::testing::TestWithParam<TwinCase> {};

TEST_P(TwinCases, AreAllNamed) {
  sim::BenchSetup setup = sim::BenchSetup::Default();
  GetParam().fault(setup.cards[0].faults);
  setup.cards[0].noise_lsb = GetParam().noise;
  setup.SeedCards(GetParam().seed);
  test_support::BenchRun run(setup);
  Expectations expect = test_support::ShippedExpectations();
  const CheckResults r = run.Check({}, expect);
  EXPECT_EQ(Row(r, 4).status, CheckStatus::kFail) << Report(r);
  for (const char* words : GetParam().named) {
    EXPECT_NE(Row(r, 4).evidence.find(words), std::string::npos) << words << "\n" << Report(r);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Bits, TwinCases,
    ::testing::Values(
        TwinCase{"trial_bit_1_high",
                 [](sim::CardFaults& f) {
                   f.trial_bit_stuck = {{1, 1}};
                 },
                 {"comparison D/A (trial) bit 1 stuck at 1, or comparison D/A (trial) bit 1 "
                  "stuck at 0 with an offset of -2 codes: this plug cannot tell them apart"}},
        TwinCase{"trial_bit_0_low",
                 [](sim::CardFaults& f) {
                   f.trial_bit_stuck = {{0, 0}};
                 },
                 {"comparison D/A (trial) bit 0 stuck at 0, or comparison D/A (trial) bit 0 "
                  "stuck at 1 with an offset of +1 codes"}},
        // Neither twin's offset lies within the limit: both named, and so.
        TwinCase{"trial_bit_0_high_beside_a_comparator_5_codes_low",
                 [](sim::CardFaults& f) {
                   f.trial_bit_stuck = {{0, 1}};
                   f.comparator_offset_lsb = -5;
                 },
                 {"bit 0 stuck at 1 with an offset of -5 codes (over its limit of 4)",
                  "bit 0 stuck at 0 with an offset of -6 codes (over its limit of 4)"}},
        // Two bits of one kind.
        TwinCase{"d_a_bits_5_and_9",
                 [](sim::CardFaults& f) {
                   f.dac_bit_stuck = {{5, 1}, {9, 0}};
                 },
                 {"D/A output bit 5 stuck at 1 and D/A output bit 9 stuck at 0"}},
        // A negative offset beside held bits is named as such.
        TwinCase{"d_a_bit_3_beside_a_comparator_3_codes_low",
                 [](sim::CardFaults& f) {
                   f.dac_bit_stuck = {{3, 1}};
                   f.comparator_offset_lsb = -3;
                 },
                 {"D/A output bit 3 stuck at 1 with an offset of -3 codes"}},
        // Under noise the twin's offset is the held bit's shifted by 2^bit
        // codes exactly; fitted alone it missed by a fraction of a code, and
        // the twin seemed to read worse.
        TwinCase{"trial_bit_1_high_under_noise",
                 [](sim::CardFaults& f) {
                   f.trial_bit_stuck = {{1, 1}};
                 },
                 {"bit 1 stuck at 1", "bit 1 stuck at 0 with an offset of -2"},
                 0.3,
                 11},
        TwinCase{"trial_bit_2_low_under_noise",
                 [](sim::CardFaults& f) {
                   f.trial_bit_stuck = {{2, 0}};
                 },
                 {"bit 2 stuck at 0", "bit 2 stuck at 1 with an offset of +4"},
                 0.3,
                 12},
        TwinCase{"trial_bit_2_high_under_noise",
                 [](sim::CardFaults& f) {
                   f.trial_bit_stuck = {{2, 1}};
                 },
                 {"bit 2 stuck at 1", "bit 2 stuck at 0 with an offset of -4"},
                 0.3,
                 12},
        // Three held bits: D/A bit 8 high and trial bit 8 low leave trial
        // bit 7's doing to the other inputs.
        TwinCase{"three_bits",
                 [](sim::CardFaults& f) {
                   f.dac_bit_stuck = {{8, 1}};
                   f.trial_bit_stuck = {{7, 1}, {8, 0}};
                 },
                 {"D/A output bit 8 stuck at 1 and comparison D/A (trial) bit 7 stuck at 1 and "
                  "comparison D/A (trial) bit 8 stuck at 0"}},
        TwinCase{"three_bits_under_noise",
                 [](sim::CardFaults& f) {
                   f.dac_bit_stuck = {{9, 1}};
                   f.trial_bit_stuck = {{2, 0}, {5, 1}};
                 },
                 {"D/A output bit 9 stuck at 1 and comparison D/A (trial) bit 2 stuck at 0 and "
                  "comparison D/A (trial) bit 5 stuck at 1"},
                 0.6,
                 56},
        // Two held trial bits fold the inputs' reads onto so few codes that
        // they show no noise: the pair is judged at more noise too.
        TwinCase{"two_trial_bits_under_noise",
                 [](sim::CardFaults& f) {
                   f.trial_bit_stuck = {{5, 1}, {7, 0}};
                 },
                 {"comparison D/A (trial) bit 5 stuck at 1 and comparison D/A (trial) bit 7 stuck "
                  "at 0"},
                 0.6,
                 60},
        // Here no pair fits at any noise: the three bits are judged at the
        // noise at which a pair came closest.
        TwinCase{"three_bits_whose_inputs_show_no_noise",
                 [](sim::CardFaults& f) {
                   f.dac_bit_stuck = {{9, 1}};
                   f.trial_bit_stuck = {{5, 1}, {6, 0}};
                 },
                 {"D/A output bit 9 stuck at 1 and comparison D/A (trial) bit 5 stuck at 1 and "
                  "comparison D/A (trial) bit 6 stuck at 0"},
                 0.6,
                 58}),
    [](const ::testing::TestParamInfo<TwinCase>& test) { return std::string(test.param.name); });

// On a plug whose every voltage sits on an odd code, D/A output bit 0 held
// at 1 and comparison bit 0 held at 0 read alike everywhere: both named.
TEST(Judging, APlugOfOddCodesCannotTellDacBit0FromTrialBit0) {
  sim::BenchSetup setup = sim::BenchSetup::Default();
  Expectations expect = test_support::ShippedExpectations();
  for (int i = 0; i < 15; ++i) {
    const double volts = (2 * (50 + 130 * i) + 1) * 5.0 / kCodes;
    setup.cards[0].inputs[i] = volts;
    (*expect.inputs)[i] = volts;
  }
  setup.cards[0].faults.dac_bit_stuck = {{0, 1}};
  test_support::BenchRun run(setup);
  const CheckResults r = run.Check({}, expect);
  ASSERT_TRUE(r.transfer);
  const auto& c = r.transfer->candidates;
  const auto named = [&](BitFault f) {
    return std::any_of(c.begin(), c.end(),
                       [&](const Explanation& e) { return e.faults == std::vector<BitFault>{f}; });
  };
  EXPECT_TRUE(named({K::kDacBit, 0, 1})) << Report(r);
  EXPECT_TRUE(named({K::kTrialBit, 0, 0})) << Report(r);
  EXPECT_NE(Row(r, 4).evidence.find("D/A output bit 0 stuck at 1, or comparison D/A (trial) bit 0 "
                                    "stuck at 0"),
            std::string::npos)
      << Report(r);
  EXPECT_NE(Row(r, 4).evidence.find("this plug cannot tell them apart"), std::string::npos);
  EXPECT_NE(Row(r, 5).status, CheckStatus::kFail) << Report(r);
}

// A card noisier than the limit fails check 4 on its noise, by name.
TEST(Judging, ANoisyCardFailsOnItsNoise) {
  sim::BenchSetup setup = sim::BenchSetup::Default();
  setup.cards[0].noise_lsb = 2.0;
  setup.cards[0].seed = 4;
  test_support::BenchRun run(setup);
  const CheckResults r = run.Check({}, test_support::ShippedExpectations());
  ASSERT_TRUE(r.transfer);
  EXPECT_FALSE(r.transfer->noise_within);
  EXPECT_EQ(r.measurements.conversions_per_code, kMaxConversionsPerCode);
  EXPECT_EQ(Row(r, 4).status, CheckStatus::kFail);
  EXPECT_NE(Row(r, 4).evidence.find("the converter's noise of "), std::string::npos) << Report(r);
  EXPECT_NE(Row(r, 4).evidence.find("is over its limit of 1.5"), std::string::npos) << Report(r);
  EXPECT_TRUE(r.transfer->candidates.empty()) << Report(r);
}

// Preempts the program as a busy host would: from access `from` on, every
// `every` accesses, a delay on the clock that the preemption count shows.
// Each delay is a quarter longer than the one before, so no two blocks
// agree, or, with `alike`, all the same, as a host that shares the
// processor evenly slows every block alike.
class PreemptedPorts final : public platform::Ports {
 public:
  PreemptedPorts(platform::Ports& inner, platform::VirtualClock& clock, uint64_t from,
                 uint64_t every, bool alike)
      : inner_(inner), clock_(clock), from_(from), every_(every), alike_(alike) {}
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
    if (++accesses_ < from_ || (accesses_ - from_) % every_ != 0) return;
    clock_.Advance(delay_ns_);
    test_support::BenchRun::Preempt();
    if (!alike_) delay_ns_ = delay_ns_ * 5 / 4;
  }
  platform::Ports& inner_;
  platform::VirtualClock& clock_;
  uint64_t from_, every_, accesses_ = 0, delay_ns_ = 300'000;
  bool alike_;
};

struct TimingCase {
  const char* name;
  uint64_t cycle_ns;
  uint64_t preempt_every;  // 0: never
  bool alike;              // every delay the same
  CheckStatus status;
  double microseconds;  // 0: too slow, by how much the delays decide
  bool warning;
};

class TimingCases : public ::testing::TestWithParam<TimingCase> {};

TEST_P(TimingCases, TheFastestBlockCounts) {
  const TimingCase& c = GetParam();
  sim::BenchSetup setup = sim::BenchSetup::Default();
  setup.cycle_ns = c.cycle_ns;
  test_support::BenchRun run(setup);
  // The timing blocks come last; the delays begin after the sweep.
  PreemptedPorts busy(run.recorder, run.clock, 175'000,
                      c.preempt_every ? c.preempt_every : UINT64_MAX, c.alike);
  platform::InstallPorts(&busy);
  const CheckResults r = run.Check({}, test_support::ShippedExpectations());
  EXPECT_EQ(Row(r, 6).status, c.status) << Report(r);
  if (c.microseconds > 0) {
    EXPECT_NEAR(r.timing.microseconds, c.microseconds, 0.05) << Report(r);
  } else {
    EXPECT_GT(r.timing.deviation_percent, 20) << Report(r);
  }
  EXPECT_EQ(r.timing.warning, c.warning) << Report(r);
  EXPECT_EQ(Row(r, 6).evidence.find("warning") != std::string::npos, c.warning) << Report(r);
  // A time not judged leaves the run incomplete, and the verdict says so.
  const bool named = std::any_of(r.omissions.begin(), r.omissions.end(),
                                 [](const Omission& o) { return o.check == 6; });
  EXPECT_EQ(named, c.warning) << Report(r);
}

INSTANTIATE_TEST_SUITE_P(
    Hosts, TimingCases,
    ::testing::Values(TimingCase{"on_time", 1000, 0, false, CheckStatus::kPass, 39.0, false},
                      TimingCase{"too_fast", 500, 0, false, CheckStatus::kFail, 19.5, false},
                      TimingCase{"too_slow", 1500, 0, false, CheckStatus::kFail, 58.5, false},
                      // A delay every third block leaves undisturbed blocks to count.
                      TimingCase{"some_blocks_preempted", 1000, 3 * 32 * 39, false,
                                 CheckStatus::kPass, 39.0, false},
                      // Every block delayed, each differently: too slow, but not judged.
                      TimingCase{"every_block_preempted", 1000, 1000, false, CheckStatus::kPass, 0,
                                 true},
                      // Every block delayed once and alike, so the blocks agree with one
                      // another: still too slow only by the host's doing, not judged.
                      TimingCase{"every_block_preempted_alike", 1000, 32 * 39, true,
                                 CheckStatus::kPass, 0, true}),
    [](const ::testing::TestParamInfo<TimingCase>& test) { return std::string(test.param.name); });

// No host makes a card faster: a conversion too fast fails even where the
// host preempted every block.
TEST(Judging, ATooFastConversionFailsHoweverBusyTheHost) {
  sim::BenchSetup setup = sim::BenchSetup::Default();
  setup.cycle_ns = 500;
  test_support::BenchRun run(setup);
  PreemptedPorts busy(run.recorder, run.clock, 1, 1000, true);  // from the start
  platform::InstallPorts(&busy);
  const CheckResults r = run.Check({}, test_support::ShippedExpectations());
  EXPECT_LT(r.timing.deviation_percent, -20) << Report(r);
  EXPECT_FALSE(r.timing.undisturbed) << Report(r);
  EXPECT_EQ(Row(r, 6).status, CheckStatus::kFail) << Report(r);
  EXPECT_FALSE(r.timing.warning) << Report(r);
}

// The JSON's figures are the text report's, and the text's lines fit an
// 80-column console, evidence wrapped under its check.
TEST(Judging, TheJsonCarriesTheFiguresTheTextShows) {
  sim::BenchSetup setup = sim::BenchSetup::Default();
  setup.cards[0].faults.dac_bit_stuck = {{3, 1}};
  setup.cards[0].noise_lsb = 0.4;
  test_support::BenchRun run(setup);
  const CheckResults r = run.Check({}, test_support::ShippedExpectations());
  std::ostringstream text;
  WriteReport(text, r);
  const check_report::Report json = check_report::ReadReport(ReportJson(r, "aiocheck-sim", {}));
  std::string joined;
  std::istringstream lines(text.str());
  for (std::string line; std::getline(lines, line);) {
    EXPECT_LE(line.size(), 80u) << line;
    joined += (line.rfind("      ", 0) == 0 ? " " + line.substr(6) : "\n" + line);
  }
  ASSERT_TRUE(json.transfer && json.conversion_time);
  const check_report::Transfer& t = *json.transfer;
  const auto shows = [&](const std::string& words) {
    EXPECT_NE(joined.find(words), std::string::npos) << words << "\n" << joined;
  };
  const auto format = [](const char* f, auto... values) {
    char buffer[160];
    std::snprintf(buffer, sizeof buffer, f, values...);
    return std::string(buffer);
  };
  shows(format("noise %.2f +/- %.2f codes", t.noise_codes.value(),
               t.noise_uncertainty_codes.value()));
  // Shown to the decimals that decide: at least one.
  double offset = 0, offset_u = 0;
  const size_t offset_at = joined.find("offset ");
  ASSERT_NE(offset_at, std::string::npos) << joined;
  ASSERT_EQ(std::sscanf(joined.c_str() + offset_at, "offset %lf +/- %lf codes", &offset, &offset_u),
            2);
  EXPECT_NEAR(offset, t.offset_codes.value(), 0.05);
  EXPECT_NEAR(offset_u, t.offset_uncertainty_codes.value(), 0.05);
  shows(
      format("gain %+.2f +/- %.2f %%", t.gain_percent.value(), t.gain_uncertainty_percent.value()));
  shows(format("INL %+.2f +/- %.2f codes at %d", t.inl_codes.value(),
               t.inl_uncertainty_codes.value(), static_cast<int>(t.inl_at.value())));
  shows(format("DNL %+.2f +/- %.2f codes at %d", t.dnl_codes.value(),
               t.dnl_uncertainty_codes.value(), static_cast<int>(t.dnl_at.value())));
  shows(format("%d missing codes", static_cast<int>(t.missing_codes.value())));
  shows(format("%d conversions a code", static_cast<int>(t.conversions_per_code.value())));
  shows(format("%.1f +/- %.1f us a conversion", json.conversion_time->microseconds.value(),
               json.conversion_time->uncertainty_microseconds.value()));
  EXPECT_EQ(json.coverage_factor, 2.0);
  EXPECT_EQ(t.stuck_bits, std::vector<check_report::StuckBit>({{"dac_output", 3, 1}}));
  ASSERT_GE(t.candidates.size(), 1u);
  EXPECT_EQ(t.candidates[0].stuck_bits, t.stuck_bits);
  EXPECT_EQ(t.ambiguous, t.candidates.size() > 1);
  // Read back, the report writes the same text: a page drawn from it sees
  // all the report holds.
  EXPECT_EQ(check_report::ReportJson(json), ReportJson(r, "aiocheck-sim", {}));
  shows("D/A output bit 3 stuck at 1");
}

// The plot draws the reading against the D/A code: a held D/A bit 0 gives
// pairs of codes one reading, flat steps that run along the code axis.
TEST(Judging, ThePlotsFlatStepsRunAlongTheCodeAxis) {
  sim::BenchSetup setup = sim::BenchSetup::Default();
  setup.cards[0].faults.dac_bit_stuck = {{0, 0}};
  test_support::BenchRun run(setup);
  CheckOptions options;
  options.plot_path = "plot.svg";
  const CheckResults r = run.Check(options, test_support::ShippedExpectations());
  // Drawn from the JSON report, as aiocheck --plot draws it.
  const std::string svg = transfer_plot::TransferPlotSvg(transfer_plot::PlotDataFromReport(
      check_report::ReadReport(ReportJson(r, "aiocheck-sim", {}))));
  ASSERT_FALSE(svg.empty());
  // The readings are the first blue lines (the DNL panel follows them).
  int along = 0, across = 0;
  size_t at = 0;
  double last_x = -1, last_y = -1;
  const size_t dnl_panel = svg.find("differential non-linearity");
  while ((at = svg.find("stroke=\"#005ac8\"", at)) != std::string::npos && at < dnl_panel) {
    const size_t begin = svg.find("points=\"", at) + 8;
    std::istringstream points(svg.substr(begin, svg.find('"', begin) - begin));
    double x, y;
    char comma;
    while (points >> x >> comma >> y) {
      if (last_x >= 0 && (x != last_x || y != last_y)) {
        along += y == last_y && x > last_x;
        across += x == last_x;
      }
      last_x = x;
      last_y = y;
    }
    at = begin;
  }
  EXPECT_GT(along, 1000);
  EXPECT_LT(across, along / 10);
}

}  // namespace
}  // namespace aiocheck
