// The judged figures' uncertainties: the noise estimated without the codes a
// rail pins, measured again near its limit, and intervals that hold the
// bench's own values.
#include "aiocheck/uncertainty.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <string>

#include "aiocheck/input_analysis.h"
#include "aiocheck/judging.h"
#include "testing/aiocheck_bench_run.h"

namespace aiocheck {
namespace {

// Every input reads 2000 and 2001 in turn (half a code off the mean at
// every read), but input 1, whose level lies at the bottom rail: its reads
// are 0 and 1, the noise below 0 pinned at 0.
TEST(NoiseEstimate, AGroupAtARailIsLeftOut) {
  auto m = std::make_unique<Measurements>();
  for (auto& input : m->inputs) {
    for (auto& group : input) {
      for (int read = 0; read < kReadsPerGroup; ++read) group[read] = 2000 + read % 2;
    }
  }
  const NoiseEstimate plain = EstimateNoise(*m);
  for (auto& group : m->inputs[0]) {
    for (int read = 0; read < kReadsPerGroup; ++read) group[read] = read % 4 == 0 ? 1 : 0;
  }
  const NoiseEstimate railed = EstimateNoise(*m);
  EXPECT_DOUBLE_EQ(railed.reading, plain.reading);
  EXPECT_EQ(railed.freedom, plain.freedom - kInputGroups * (kReadsPerGroup - 1));
  // Rounding's 1/12 code squared is taken off the level's noise.
  EXPECT_NEAR(railed.codes, std::sqrt(plain.reading * plain.reading - 1.0 / 12), 1e-12);
}

// Noise under half a code: the rounding narrows or widens each input's
// spread by where its level lies between codes (here a quarter code off
// whole and half codes), so the noise is fitted with the levels.
TEST(NoiseEstimate, SmallNoiseIsFittedWithTheLevels) {
  for (const double shift : {0.0, 0.25}) {
    sim::BenchSetup setup = sim::BenchSetup::Default();
    setup.cycle_ns = 0;
    setup.cards[0].noise_lsb = 0.3;
    setup.cards[0].faults.comparator_offset_lsb = shift;
    test_support::BenchRun run(setup);
    Measurements m;
    MeasureCard({}, test_support::ShippedExpectations(), m, nullptr,
                test_support::BenchRun::Timing());
    const NoiseEstimate e = EstimateNoise(m);
    EXPECT_NEAR(e.codes, 0.3, e.uncertainty)
        << shift << ": " << e.codes << " +/- " << e.uncertainty;
    EXPECT_LT(e.uncertainty, 0.15) << shift;
  }
}

TEST(RoundingUncertainty, IsUniformWithoutNoiseAndDitheredAway) {
  EXPECT_NEAR(RoundingUncertainty(0), 1 / std::sqrt(12.0), 1e-12);
  EXPECT_LT(RoundingUncertainty(0.3), 0.06);
  EXPECT_LT(RoundingUncertainty(0.6), 0.001);
}

// The shipped plug puts inputs 1, 11 and 16 at the rails; a plug without
// them reads the same noise. Each bench's own noise lies within the
// judged noise's interval, and a noise near its limit is read again.
struct NoiseCase {
  const char* name;
  double noise;
  bool rails;  // the shipped plug's inputs at 0 V and 5 V
  bool read_again;
};

class NoiseCases : public ::testing::TestWithParam<NoiseCase> {};

TEST_P(NoiseCases, TheIntervalHoldsTheBenchsNoise) {
  const NoiseCase& c = GetParam();
  sim::BenchSetup setup = sim::BenchSetup::Default();
  setup.cycle_ns = 0;
  setup.cards[0].noise_lsb = c.noise;
  setup.cards[0].seed = 0;  // one noise stream, whatever the built-in bench's seed
  Expectations expect = test_support::ShippedExpectations();
  if (!c.rails) {
    for (const int input : {1, 11}) {
      setup.cards[0].inputs[input - 1] = 2.6;
      (*expect.inputs)[input - 1] = 2.6;
    }
  }
  test_support::BenchRun run(setup);
  Measurements m;
  MeasureCard({}, expect, m, nullptr, test_support::BenchRun::Timing());
  const NoiseEstimate e = EstimateNoise(m);
  EXPECT_NEAR(e.codes, c.noise, e.uncertainty) << e.codes << " +/- " << e.uncertainty;
  EXPECT_EQ(m.noise_groups > 0, c.read_again) << m.noise_groups;
  // Read again, the figure lies clear of its limit or the groups ran out.
  if (c.read_again && m.noise_groups < kMostNoiseGroups) {
    EXPECT_GE(std::abs(e.codes - expect.limits.noise_codes),
              kNearLimit * e.uncertainty / kCoverageFactor);
  }
}

INSTANTIATE_TEST_SUITE_P(Benches, NoiseCases,
                         ::testing::Values(NoiseCase{"quiet", 0.6, true, false},
                                           NoiseCase{"below_the_limit", 1.4, true, true},
                                           NoiseCase{"at_the_limit", 1.5, true, true},
                                           NoiseCase{"over_the_limit", 1.6, true, true},
                                           NoiseCase{"over_the_limit_no_rails", 1.6, false, true},
                                           NoiseCase{"far_over_the_limit", 2.5, true, false}),
                         [](const ::testing::TestParamInfo<NoiseCase>& test) {
                           return std::string(test.param.name);
                         });

// A held low trial bit moves every input's codes (its pattern repeats every
// few codes), so their reads spread more or less than the noise: the noise
// is fitted through the held converter, and judged as the bench's.
struct HeldBitNoiseCase {
  const char* name;
  int bit, level;
  double noise;
  uint64_t seed;  // the bench file's
};

class HeldBitNoiseCases : public ::testing::TestWithParam<HeldBitNoiseCase> {};

TEST_P(HeldBitNoiseCases, AreReadThroughTheHeldBit) {
  const HeldBitNoiseCase& c = GetParam();
  sim::BenchSetup setup = sim::BenchSetup::Default();
  setup.cycle_ns = 0;
  setup.cards[0].noise_lsb = c.noise;
  setup.cards[0].faults.trial_bit_stuck = {{c.bit, c.level}};
  setup.SeedCards(c.seed);
  test_support::BenchRun run(setup);
  const Expectations expect = test_support::ShippedExpectations();
  const CheckResults r = run.Check({}, expect);
  ASSERT_TRUE(r.transfer);
  const TransferResult& t = *r.transfer;
  EXPECT_NEAR(t.noise_codes, c.noise, t.noise_uncertainty)
      << t.noise_codes << " +/- " << t.noise_uncertainty;
  EXPECT_EQ(t.noise_within, c.noise <= expect.limits.noise_codes) << t.noise_codes;
  ASSERT_FALSE(t.candidates.empty());
  EXPECT_EQ(t.candidates.front().faults.front().bit, c.bit);
}

INSTANTIATE_TEST_SUITE_P(Bits, HeldBitNoiseCases,
                         ::testing::Values(HeldBitNoiseCase{"bit_2_high", 2, 1, 1.0, 1},
                                           HeldBitNoiseCase{"bit_2_low", 2, 0, 1.0, 3},
                                           HeldBitNoiseCase{"bit_1_high", 1, 1, 1.0, 2},
                                           HeldBitNoiseCase{"bit_0_low", 0, 0, 1.0, 3},
                                           HeldBitNoiseCase{"bit_2_high_quiet", 2, 1, 0.3, 2},
                                           HeldBitNoiseCase{"bit_1_low_noisy", 1, 0, 1.8, 1}),
                         [](const ::testing::TestParamInfo<HeldBitNoiseCase>& test) {
                           return std::string(test.param.name);
                         });

}  // namespace
}  // namespace aiocheck
