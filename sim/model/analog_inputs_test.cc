// Living inputs: signal shapes, the open input's wandering, and what the
// converter makes of them through its track-and-hold, noise, offset and ties.
#include "sim/model/analog_inputs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "sim/model/dac_transfer.h"
#include "sim/model/floating_input.h"
#include "sim/model/input_signal.h"
#include "sim/model/seeded_random.h"
#include "testing/card_on_bus.h"

namespace sim {
namespace {

constexpr uint64_t kSecondNs = 1'000'000'000;

TEST(InputSignalTest, ShapesShareTheirPeakAndPhase) {
  struct Case {
    SignalShape shape;
    double period_fraction;
    double volts;
  };
  // volts 1, offset 2.5, 0.5 Hz: a period of 2 s.
  const Case cases[] = {
      {SignalShape::kSine, 0, 2.5},         {SignalShape::kSine, 0.25, 3.5},
      {SignalShape::kSine, 0.5, 2.5},       {SignalShape::kSine, 0.75, 1.5},
      {SignalShape::kSine, 1.0 / 12, 3.0},  // sin 30 degrees
      {SignalShape::kTriangle, 0, 2.5},     {SignalShape::kTriangle, 0.125, 3.0},
      {SignalShape::kTriangle, 0.25, 3.5},  {SignalShape::kTriangle, 0.5, 2.5},
      {SignalShape::kTriangle, 0.625, 2.0}, {SignalShape::kTriangle, 0.75, 1.5},
      {SignalShape::kTriangle, 0.875, 2.0}, {SignalShape::kSquare, 0, 3.5},
      {SignalShape::kSquare, 0.25, 3.5},    {SignalShape::kSquare, 0.499, 3.5},
      {SignalShape::kSquare, 0.5, 1.5},     {SignalShape::kSquare, 0.999, 1.5},
      {SignalShape::kSquare, 1.0, 3.5},
  };
  for (const Case& c : cases) {
    const InputSignal signal{c.shape, 1.0, 2.5, 0.5};
    const auto t_ns = static_cast<uint64_t>(std::llround(c.period_fraction * 2 * kSecondNs));
    EXPECT_NEAR(signal.VoltsAt(t_ns), c.volts, 1e-9)
        << static_cast<int>(c.shape) << " at " << c.period_fraction;
    // Every later period repeats it.
    EXPECT_NEAR(signal.VoltsAt(t_ns + 7 * 2 * kSecondNs), c.volts, 1e-9);
  }
}

// A day into a run the phase is as exact as at its start.
TEST(InputSignalTest, KeepsItsPhaseOnALongRun) {
  const InputSignal sine{SignalShape::kSine, 1.0, 2.5, 50};
  const uint64_t day = 86'400 * kSecondNs;
  EXPECT_NEAR(sine.VoltsAt(day + 5'000'000), 3.5, 1e-6);  // a quarter of 20 ms
  EXPECT_NEAR(sine.VoltsAt(day + 15'000'000), 1.5, 1e-6);
}

// Looked at every millisecond for a minute: stays in the range, never moves
// faster than 1.5 V a second, and covers at least 0.5 V for every second.
TEST(FloatingInputTest, WandersAtHalfAVoltASecondOrMoreWithinTheRange) {
  constexpr double kCodesPerVolt = 4096 / 5.0;
  for (const uint64_t seed : {0u, 1u, 12345u}) {
    SCOPED_TRACE(seed);
    FloatingInput input(seed);
    double last = input.CodeAt(0);
    double travelled = 0;
    double lowest = last, highest = last;
    constexpr uint64_t kStepNs = 1'000'000;
    constexpr int kSteps = 60'000;
    for (int i = 1; i <= kSteps; ++i) {
      const double code = input.CodeAt(i * kStepNs);
      ASSERT_GE(code, 0);
      ASSERT_LE(code, 4095);
      ASSERT_LE(std::abs(code - last), 1.5 * kCodesPerVolt * 1e-3 + 1e-9) << i;
      travelled += std::abs(code - last);
      lowest = std::min(lowest, code);
      highest = std::max(highest, code);
      last = code;
    }
    // Turns at a stretch's end or the range's may cost a step's worth each.
    EXPECT_GE(travelled, 0.5 * kCodesPerVolt * 60 * 0.99);
    EXPECT_GT(highest - lowest, 0.5 * kCodesPerVolt);
  }
}

// The same seed, the same path, however often it is looked at; another seed,
// another path.
TEST(FloatingInputTest, PathDependsOnTheSeedAndTheTimeOnly) {
  FloatingInput often(7), seldom(7), other(8);
  for (uint64_t t = 0; t <= 10 * kSecondNs; t += 1'000'000) often.CodeAt(t);
  EXPECT_EQ(often.CodeAt(10 * kSecondNs), seldom.CodeAt(10 * kSecondNs));
  EXPECT_NE(other.CodeAt(10 * kSecondNs), seldom.CodeAt(10 * kSecondNs));
}

CardSetup WithSignal(int input, const InputSignal& signal) {
  CardSetup setup = CardSetup::Default();
  setup.signals[static_cast<size_t>(input - 1)] = signal;
  return setup;
}

// The input is taken when its channel is written and held through the twelve
// steps: a square wave of about one conversion's period reads as one of its
// two levels only, never as a code between.
TEST(ConverterHoldTest, SignalChangingDuringAConversionReadsOneLevel) {
  test_support::CardOnBus rig(WithSignal(1, {SignalShape::kSquare, 2.0, 2.5, 23'000}), 1000);
  std::set<uint16_t> seen;
  for (int i = 0; i < 500; ++i) seen.insert(rig.Convert(0));
  EXPECT_EQ(seen, (std::set<uint16_t>{VeltrixCard::VoltsToCode(0.5, InputRange::kUnipolar),
                                      VeltrixCard::VoltsToCode(4.5, InputRange::kUnipolar)}));
}

// The hold closes at the channel write that starts a conversion: the first
// of its writes when the channel changes, the second (the first settling
// write that follows a channel write) when it stays. A square wave's edge
// one microsecond (one access) into the conversion tells the two apart.
TEST(ConverterHoldTest, SampleIsTakenAtTheChannelWriteThatStartsAConversion) {
  // 0.5 Hz: the top in even seconds, the bottom in odd ones.
  test_support::CardOnBus rig(WithSignal(3, {SignalShape::kSquare, 1.0, 2.5, 0.5}), 1000);
  const uint16_t top = VeltrixCard::VoltsToCode(3.5, InputRange::kUnipolar);
  const uint16_t bottom = VeltrixCard::VoltsToCode(1.5, InputRange::kUnipolar);
  constexpr uint64_t kEdgeNs = kSecondNs;
  rig.clock.now_ns = kEdgeNs - 500;
  EXPECT_EQ(rig.Convert(2), top) << "another channel: sampled at the first write";
  rig.clock.now_ns = 3 * kSecondNs - 500;
  EXPECT_EQ(rig.Convert(2), bottom) << "the same channel: sampled at the second write";
  rig.clock.now_ns = 3 * kSecondNs - 1500;  // the second write lies before the edge
  EXPECT_EQ(rig.Convert(2), top) << "the same channel: not sampled at a later write";
}

// One noise draw a conversion: a seed's readings are its first Gaussian
// draws in order, one each, however the channel changes.
TEST(ConverterHoldTest, OneNoiseDrawAConversion) {
  CardSetup setup = CardSetup::Default();
  setup.noise_lsb = 40;
  setup.seed = 7;
  test_support::CardOnBus rig(setup, 1000);
  SeededRandom draws(SeededRandom::Derive(setup.seed, 0));
  draws.Gaussian();  // the sample the card takes at power-up
  for (int i = 0; i < 40; ++i) {
    const uint8_t channel = i % 3 == 0 ? 5 : 6;  // 2.5 V and 3.0 V
    const double level = (channel == 5 ? 2048 : 2458) + setup.noise_lsb * draws.Gaussian();
    EXPECT_EQ(rig.Convert(channel), static_cast<uint16_t>(std::floor(level + 0.5))) << i;
  }
}

double Mean(const std::vector<double>& v) {
  double sum = 0;
  for (const double x : v) sum += x;
  return sum / static_cast<double>(v.size());
}

double Deviation(const std::vector<double>& v) {
  const double mean = Mean(v);
  double sum = 0;
  for (const double x : v) sum += (x - mean) * (x - mean);
  return std::sqrt(sum / static_cast<double>(v.size() - 1));
}

std::vector<double> Readings(const CardSetup& setup, int count) {
  test_support::CardOnBus rig(setup, 1000);
  std::vector<double> codes;
  codes.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) codes.push_back(rig.Convert(5));  // input 6, 2.5 V
  return codes;
}

TEST(ConverterNoiseTest, GaussianOfTheGivenDeviationRepeatableBySeed) {
  for (const double lsb : {0.7, 3.0, 20.0}) {
    SCOPED_TRACE(lsb);
    CardSetup setup = CardSetup::Default();
    setup.noise_lsb = lsb;
    setup.seed = 99;
    const std::vector<double> codes = Readings(setup, 4000);
    EXPECT_NEAR(Mean(codes), 2048, 0.1 * lsb + 0.05);
    // Rounding to whole codes adds 1/12 of a code squared.
    EXPECT_NEAR(Deviation(codes), std::sqrt(lsb * lsb + 1.0 / 12), 0.05 * lsb);
    EXPECT_EQ(Readings(setup, 50), std::vector<double>(codes.begin(), codes.begin() + 50));
    setup.seed = 100;
    EXPECT_NE(Readings(setup, 50), std::vector<double>(codes.begin(), codes.begin() + 50));
  }
}

TEST(ConverterFaultsTest, OffsetTiesAndOpenInputs) {
  struct Case {
    std::string name;
    CardFaults faults;
    int input;
    uint16_t dac;
    uint16_t code;
  };
  std::vector<Case> cases(6);
  cases[0] = {"offset up", {}, 2, 0, 410 + 25};
  cases[0].faults.comparator_offset_lsb = 25;
  cases[1] = {"offset down clips at 0", {}, 1, 0, 0};
  cases[1].faults.comparator_offset_lsb = -25;
  cases[2] = {"offset up clips at the top", {}, 15, 0, 4095};  // 4.75 V is 3891
  cases[2].faults.comparator_offset_lsb = 300;
  cases[3] = {"tied inputs read their mean", {}, 3, 0, 1024};
  cases[3].faults.inputs_shorted = {{3, 4}};  // 1.0 V and 1.5 V
  cases[4] = {"tied to the D/A output", {}, 1, 3000, 1500};
  cases[4].faults.inputs_shorted = {{16, 1}};  // D/A and 0 V
  cases[5] = {"three in a chain", {}, 9, 0, 3686};
  cases[5].faults.inputs_shorted = {{9, 10}, {10, 11}};  // 4, 4.5 and 5 V
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CardSetup setup = CardSetup::Default();
    setup.faults = c.faults;
    test_support::CardOnBus rig(setup, 1000);
    rig.WriteDac(c.dac);
    EXPECT_EQ(rig.Convert(static_cast<uint8_t>(c.input - 1)), c.code);
  }
}

// The D/A output's gain error, bow and wrong step bend what the input wired
// to it reads, after its held bits and before the comparator's offset; the
// other inputs keep their codes.
TEST(ConverterFaultsTest, DacTransferBendsTheInputWiredToIt) {
  struct Case {
    std::string name;
    DacTransfer dac;
    uint16_t dac_code;
    uint16_t code;  // input 16
  };
  const Case cases[] = {
      {"gain about code 0", {1.0, 0, 0, 0}, 2000, 2020},
      {"gain leaves code 0", {1.0, 0, 0, 0}, 0, 0},
      {"gain below 1", {-0.5, 0, 0, 0}, 4000, 3980},
      {"gain clips at the top", {1.0, 0, 0, 0}, 4090, 4095},
      {"bow at mid-scale", {0, 3.0, 0, 0}, 2048, 2051},
      {"bow a quarter in", {0, 4.0, 0, 0}, 1024, 1027},  // 4 x 4 x 1/4 x 3/4
      {"bow leaves the ends", {0, 3.0, 0, 0}, 4095, 4095},
      {"a step down clips at 0", {0, 0, 1, -5.0}, 3, 0},
      {"below the step", {0, 0, 1000, 2.4}, 999, 999},
      {"at the step", {0, 0, 1000, 2.4}, 1000, 1002},
      {"a step down", {0, 0, 1000, -1.6}, 3000, 2998},
      {"all three", {0.2, 2.0, 2048, 1.0}, 2048, 2055},  // 2052.1 + 2.0 + 1.0
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CardSetup setup = CardSetup::Default();
    setup.faults.dac_transfer = c.dac;
    test_support::CardOnBus rig(setup, 1000);
    rig.WriteDac(c.dac_code);
    EXPECT_EQ(rig.Convert(15), c.code);
    EXPECT_EQ(rig.Convert(1), 410);  // input 2 keeps its 0.5 V
  }
  CardSetup setup = CardSetup::Default();
  setup.faults.dac_transfer = {1.0, 0, 0, 0};
  setup.faults.dac_bit_stuck = {{11, 0}};
  setup.faults.comparator_offset_lsb = -3;
  test_support::CardOnBus rig(setup, 1000);
  rig.WriteDac(3000);  // bit 11 held low: 952, 1 % steep: 961.52, 3 codes low
  EXPECT_EQ(rig.Convert(15), 959);
}

// An open input floats: not its bench voltage, not the D/A output wired to
// it, and it moves; its neighbours keep theirs.
TEST(ConverterFaultsTest, OpenInputWanders) {
  CardSetup setup = CardSetup::Default();
  setup.faults.input_open = {16, 6};
  setup.seed = 5;
  test_support::CardOnBus rig(setup, 1000);
  rig.WriteDac(1234);
  for (const int input : {6, 16}) {
    SCOPED_TRACE(input);
    std::set<uint16_t> seen;
    for (int step = 0; step < 20; ++step) {
      rig.clock.now_ns = step * 100'000'000ull;
      seen.insert(rig.Convert(static_cast<uint8_t>(input - 1)));
      EXPECT_EQ(rig.Convert(6), 2458);  // input 7 keeps its 3 V
    }
    // Two seconds at 0.5 V a second or more: well over 0.1 V between the
    // lowest and the highest reading.
    EXPECT_GT(*seen.rbegin() - *seen.begin(), 82);
  }
}

}  // namespace
}  // namespace sim
