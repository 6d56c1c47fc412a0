// The D/A verdict's rules one at a time on sweeps built by hand, and the
// conversions a code the sweep takes for the noise it meets.
#include "aiocheck/transfer_analysis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace aiocheck {
namespace {

// A sound converter's sweep: every D/A code reads itself once.
std::unique_ptr<Measurements> Sound() {
  auto m = std::make_unique<Measurements>();
  for (int c = 0; c < kCodes; ++c) {
    m->sweep[c] = c;
    m->histogram[c] = 1;
  }
  return m;
}

// noise: as read and as the level's alike.
TransferResult Judge(const Measurements& m, double noise = 0, const Limits& limits = {}) {
  NoiseEstimate estimate;
  estimate.reading = estimate.codes = noise;
  return AnalyseTransfer(m, limits, estimate, {});
}

TEST(TransferVerdict, ASoundSweepPasses) {
  const TransferResult t = Judge(*Sound());
  EXPECT_TRUE(t.passed);
  EXPECT_EQ(t.missing_codes, 0);
  EXPECT_TRUE(t.candidates.empty());
}

// Means that step as they should, but codes no conversion ever gave: the
// converter misses them, and that alone fails the check.
TEST(TransferVerdict, MissingCodesAloneFail) {
  auto m = Sound();
  for (const int c : {700, 1500, 2900}) m->histogram[c] = 0;
  const TransferResult t = Judge(*m);
  EXPECT_FALSE(t.passed);
  EXPECT_EQ(t.missing_codes, 3);
  EXPECT_EQ(t.first_missing, 700);
  EXPECT_TRUE(WithinLimit(t.inl_codes, 2.0));
  EXPECT_TRUE(WithinLimit(t.dnl_codes, 1.0));
}

// A slope above 1 steps over codes by itself; one below 1 never does, so
// it excuses no missing code.
TEST(TransferVerdict, AGainBelowOneExcusesNoMissingCode) {
  for (const double gain : {0.996, 1.004}) {
    auto m = std::make_unique<Measurements>();
    m->histogram.fill(0);
    for (int c = 0; c < kCodes; ++c) {
      m->sweep[c] = std::min(c * gain, kCodes - 1.0);
      ++m->histogram[static_cast<size_t>(std::lround(m->sweep[c]))];
    }
    // Below 1, codes the readings would give that no conversion gave;
    // above, only the codes the slope steps over are missing.
    if (gain < 1) {
      for (const int code : {1000, 2000, 3000}) m->histogram[code] = 0;
    }
    const TransferResult t = Judge(*m);
    EXPECT_EQ(t.missing_allowed == 0, gain < 1) << gain;
    EXPECT_EQ(t.passed, gain > 1) << gain << ": " << t.missing_codes << " missing of "
                                  << t.missing_allowed;
  }
}

// The noise is a figure of its own: a sound sweep fails on a noise over
// the limit, and passes at the limit.
TEST(TransferVerdict, NoiseOverItsLimitAloneFails) {
  const auto m = Sound();
  Limits limits;
  limits.noise_codes = 1.5;
  const TransferResult over = Judge(*m, 1.6, limits);
  EXPECT_FALSE(over.noise_within);
  EXPECT_FALSE(over.passed);
  const TransferResult at = Judge(*m, 1.5, limits);
  EXPECT_TRUE(at.noise_within);
  EXPECT_TRUE(at.passed);
}

// A reading that falls counts as non-monotonic where it falls, into a rail
// too, and the first such D/A code is the one whose reading fell.
TEST(TransferVerdict, TheFirstNonMonotonicCodeIsTheFirstWhoseReadingFalls) {
  auto m = Sound();
  m->sweep[40] = 0;  // 39 reads 39, 40 falls to the rail
  m->sweep[1000] = 996;
  const TransferResult t = Judge(*m);
  EXPECT_FALSE(t.passed);
  EXPECT_EQ(t.non_monotonic, 2);
  EXPECT_EQ(t.first_non_monotonic, 40);
}

// The INL and the DNL each say where they are largest: a broad bump peaks
// at 1000, one code read high makes the largest step at 3000.
TEST(TransferVerdict, TheInlAndTheDnlAreEachPlacedWhereTheyAreLargest) {
  auto m = Sound();
  for (int c = 0; c < kCodes; ++c) {
    m->sweep[c] = c + 1.5 * std::exp(-(c - 1000.0) * (c - 1000.0) / (2 * 200.0 * 200.0));
  }
  m->sweep[3001] += 0.6;
  m->sweep[3002] += 0.3;
  const TransferResult t = Judge(*m);
  EXPECT_EQ(t.dnl_at, 3000);
  EXPECT_NEAR(t.dnl_codes, 0.6, 0.01);
  EXPECT_NE(t.inl_at, t.dnl_at);
  EXPECT_NEAR(t.inl_at, 1000, 10);
  EXPECT_GT(t.inl_codes, 1.0);
}

// Limits compare sizes with room for floating-point residue, the same on
// either side.
TEST(WithinLimit, AllowsResidueAlikeOnBothSides) {
  EXPECT_TRUE(WithinLimit(1.0000000154, 1.0));
  EXPECT_TRUE(WithinLimit(-1.0000000154, 1.0));
  EXPECT_TRUE(WithinLimit(-1.0, 1.0));
  EXPECT_FALSE(WithinLimit(1.001, 1.0));
  EXPECT_FALSE(WithinLimit(-1.001, 1.0));
}

TEST(ConversionsPerCode, LeaveTheTargetNoiseInAMeanUpToTheMost) {
  EXPECT_EQ(ConversionsPerCode(0, 1), 1);
  for (const double noise : {0.1, 0.2, 0.3, 0.5, 0.8, 1.0, 1.1}) {
    const int n = ConversionsPerCode(noise, 1);
    EXPECT_LE(noise / std::sqrt(n), kResidualTarget + 1e-12) << noise;
    EXPECT_GT(noise / std::sqrt(n - 1 > 0 ? n - 1 : 1), kResidualTarget * (n > 1)) << noise;
  }
  EXPECT_EQ(ConversionsPerCode(0.3, 1), 4);
  EXPECT_EQ(ConversionsPerCode(1.0, 1), 45);
  EXPECT_EQ(ConversionsPerCode(1.2, 1), kMaxConversionsPerCode);
  EXPECT_EQ(ConversionsPerCode(1000, 1), kMaxConversionsPerCode);
}

TEST(ConversionsPerCode, NeverFewerThanAsked) {
  EXPECT_EQ(ConversionsPerCode(0, 5), 5);
  EXPECT_EQ(ConversionsPerCode(0.5, 40), 40);
}

// Beyond the most conversions a code the noise left in a mean is more than
// the target, and the margins widen with it.
TEST(ConversionsPerCode, AtTheMostTheMarginsFollowTheNoiseLeft) {
  auto m = Sound();
  m->conversions_per_code = kMaxConversionsPerCode;
  const TransferResult quiet = Judge(*m, 0.8);
  EXPECT_FALSE(quiet.at_most_conversions);
  EXPECT_DOUBLE_EQ(quiet.inl_allowance, kMarginSigmas * kResidualTarget);
  const TransferResult noisy = Judge(*m, 2.0);
  EXPECT_TRUE(noisy.at_most_conversions);
  EXPECT_DOUBLE_EQ(noisy.residual_codes, 2.0 / 8);
  EXPECT_DOUBLE_EQ(noisy.inl_allowance, kMarginSigmas * 2.0 / 8);
}

}  // namespace
}  // namespace aiocheck
