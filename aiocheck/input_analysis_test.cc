// The inputs judged from readings of a plug with faults: what is named as out
// of tolerance, shorted or moving, and what is not.
#include "aiocheck/input_analysis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

namespace aiocheck {

// A failing case shows the kinds by name.
void PrintTo(InputFault::Kind kind, std::ostream* os) {
  constexpr const char* kNames[] = {"out of tolerance", "shorted", "moving"};
  *os << kNames[static_cast<int>(kind)];
}

namespace {

// The voltages of the shipped example plug, input 1 first.
constexpr std::array<double, kInputs> kPlug = {0.000, 0.500, 1.000, 1.500, 2.000, 2.500,
                                               3.000, 3.500, 4.000, 4.500, 5.000, 0.100,
                                               1.234, 3.300, 4.750, 0.000};

uint16_t Code(double volts) {
  const double code = std::round(volts * kCodes / 5.0);
  return static_cast<uint16_t>(std::clamp(code, 0.0, kCodes - 1.0));
}

// What one input reads in each group (a reading that moves has groups that
// differ); inputs not named read the plug's voltages.
struct Reading {
  int input;  // 1..16
  std::array<double, kInputGroups> volts;
};

Measurements Read(const std::vector<Reading>& readings) {
  Measurements m;
  for (int i = 0; i < kInputs; ++i) {
    for (auto& group : m.inputs[i]) group.fill(Code(kPlug[i]));
  }
  for (const Reading& r : readings) {
    for (int g = 0; g < kInputGroups; ++g) m.inputs[r.input - 1][g].fill(Code(r.volts[g]));
  }
  return m;
}

Reading Steady(int input, double volts) {
  return {input, {volts, volts, volts}};
}

using K = InputFault::Kind;
using Found = std::tuple<K, int, int>;  // kind, input, other

struct InputCase {
  const char* name;
  std::vector<Reading> readings;
  std::vector<Found> faults;
};

class InputCases : public ::testing::TestWithParam<InputCase> {};

TEST_P(InputCases, NameEachFaultAndNoOther) {
  const InputCase& c = GetParam();
  Expectations expect;
  expect.inputs = kPlug;
  const InputResult result = AnalyseInputs(Read(c.readings), expect, true, 16);
  std::vector<Found> found;
  for (const InputFault& f : result.faults) found.emplace_back(f.kind, f.input, f.other);
  EXPECT_EQ(found, c.faults);
  EXPECT_EQ(result.passed, c.faults.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Plugs, InputCases,
    ::testing::Values(
        InputCase{"every_input_at_its_voltage", {}, {}},
        InputCase{"dac_input_is_not_judged", {Steady(16, 3.3)}, {}},
        InputCase{"one_input_off", {Steady(6, 2.53)}, {{K::kOutOfTolerance, 6, 0}}},
        // Both read the mean of their voltages, which a third input carries.
        InputCase{"pair_shorted_at_the_voltage_of_another_input",
                  {Steady(1, 0.5), Steady(3, 0.5)},
                  {{K::kShorted, 1, 3}}},
        // A short on a plug that also carries wrong voltages; input 4 reads
        // its own 1.5 V, the same as the shorted pair.
        InputCase{"pair_shorted_away_from_both_voltages",
                  {Steady(1, 1.5), Steady(2, 1.5)},
                  {{K::kShorted, 1, 2}}},
        // Input 1 reads what input 2 carries, but input 2 reads its own:
        // nothing pulls them together.
        InputCase{"input_off_onto_another_inputs_voltage",
                  {Steady(1, 0.5)},
                  {{K::kOutOfTolerance, 1, 0}}},
        InputCase{"pair_clipped_at_the_top_is_not_a_short",
                  {Steady(9, 5.0), Steady(10, 5.0)},
                  {{K::kOutOfTolerance, 9, 0}, {K::kOutOfTolerance, 10, 0}}},
        InputCase{
            "reading_that_moves_between_groups", {{5, {2.0, 2.6, 2.3}}}, {{K::kMoving, 5, 0}}},
        // A moving input that passes the reading of another is no short.
        InputCase{"moving_input_is_neither_shorted_nor_off",
                  {{5, {1.5, 2.5, 0.8}}, Steady(4, 1.6)},
                  {{K::kMoving, 5, 0}, {K::kOutOfTolerance, 4, 0}}},
        InputCase{"flicker_of_a_few_codes_is_no_movement", {{5, {1.998, 2.002, 2.0}}}, {}}),
    [](const ::testing::TestParamInfo<InputCase>& test) { return std::string(test.param.name); });

// The noise that sets the conversions a code: a changing signal on a few
// inputs moves between the reads in a row, but is no noise of the converter.
TEST(NoiseCodes, SignalsOnAFewInputsDoNotCountAsNoise) {
  Measurements m;
  for (auto& input : m.inputs) {
    for (auto& group : input) {
      for (int read = 0; read < kReadsPerGroup; ++read) group[read] = 2000 + read % 2;
    }
  }
  // Half a code off the mean at every read, one degree of freedom less.
  const double flicker = std::sqrt(0.25 * kReadsPerGroup / (kReadsPerGroup - 1));
  EXPECT_NEAR(NoiseCodes(m), flicker, 1e-9);
  for (int i = 0; i < 4; ++i) {
    for (auto& group : m.inputs[i]) {
      for (int read = 0; read < kReadsPerGroup; ++read) group[read] = 1000 + 200 * read;
    }
  }
  EXPECT_NEAR(NoiseCodes(m), flicker, 1e-9);
}

}  // namespace
}  // namespace aiocheck
