// The judgement of whole check runs against the simulated bench: what the
// rows say for healthy and broken benches.
#include "aiocheck/judging.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "testing/aiocheck_bench_run.h"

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
  BenchRun run(sim::BenchSetup::Default());
  const CheckResults r = run.Check({}, ShippedExpectations());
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
  Expectations expect = ShippedExpectations();
  for (int i = 0; i < 15; ++i) {
    card.inputs[i] = -2.4 + 0.33 * i;
    (*expect.inputs)[i] = card.inputs[i];
  }
  BenchRun run(setup);
  CheckOptions options;
  options.unipolar = false;
  const CheckResults r = run.Check(options, expect);
  EXPECT_TRUE(r.passed) << Report(r);
  EXPECT_NEAR(r.inputs.volts[0], -2.4, 0.002);
  // The same readings taken as unipolar are 2.5 V off every expectation.
  options.unipolar = true;
  BenchRun again(setup);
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
  Expectations expect = ShippedExpectations();
  c.change(setup, options, expect);
  BenchRun run(setup);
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
                  2, "erased"},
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
                  0, "input 3: noise 0.00 codes (limit 1.5), offset +0.0"},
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
  // The words each failing check's row must hold, in the report's terms.
  std::vector<std::pair<int, const char*>> named;
};

class FaultyCardCases : public ::testing::TestWithParam<FaultCase> {};

TEST_P(FaultyCardCases, FailAndAreNamedAgainstTheShippedExpectations) {
  const FaultCase& c = GetParam();
  sim::BenchSetup setup = sim::BenchSetup::Default();
  c.fault(setup.cards[0]);
  BenchRun run(setup);
  const CheckResults r = run.Check({}, ShippedExpectations());
  std::vector<int> failing;
  for (const CheckRow& row : r.rows) {
    if (row.status == CheckStatus::kFail) failing.push_back(row.number);
  }
  EXPECT_EQ(failing, c.failing) << Report(r);
  for (const auto& [check, words] : c.named) {
    EXPECT_NE(Row(r, check).evidence.find(words), std::string::npos)
        << "check " << check << " lacks \"" << words << "\"\n"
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
                  {{4, "D/A output bit 5 stuck at 0"}, {4, "missing codes"}}},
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
                  {{4, "offset +10.0 codes"}, {5, "input 2 reads 0.513 V, expected 0.500 V"}}},
        FaultCase{"comparator_offset_down",
                  [](sim::CardSetup& c) { c.faults.comparator_offset_lsb = -6; },
                  {4},
                  {{4, "offset -6.0 codes"}}},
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
        FaultCase{"noise_alone_passes_with_more_conversions",
                  [](sim::CardSetup& c) { c.noise_lsb = 0.5; },
                  {},
                  {{4, "noise 0.5"}, {4, " conversions a code"}}}),
    [](const ::testing::TestParamInfo<FaultCase>& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace aiocheck
