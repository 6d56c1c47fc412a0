// The D/A verdict's rules one at a time on sweeps built by hand, and the
// conversions a code the sweep takes for the noise it meets.
#include "aiocheck/transfer_analysis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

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

// A bowed D/A's sweep under 1.2 codes of noise, each mean as many
// conversions give it on average: the readings a rail pins at 0 lift the
// means of the codes nearest it (code 1 by 0.14), just where the bow lies
// furthest from the line. Those means are not judged, so a bow whose INL
// lies just within the limit (2.45 of 2.525 codes) passes.
TEST(TransferVerdict, MeansARailLiftsAreNotJudged) {
  constexpr double kNoise = 1.2;
  constexpr double kBow = -1.5 * 2.45;  // the INL at the ends: 2/3 of the bow
  auto m = std::make_unique<Measurements>();
  m->conversions_per_code = kMaxConversionsPerCode;
  for (int c = 0; c < kCodes; ++c) {
    const double u = c / (kCodes - 1.0);
    const double level = c + kBow * 4 * u * (1 - u);
    // The mean of max(0, level + noise), and of min(4095, ...) at the top.
    const auto pinned = [&](double x) {
      const double z = x / kNoise;
      return x * 0.5 * std::erfc(-z / std::sqrt(2.0)) +
             kNoise * std::exp(-z * z / 2) / std::sqrt(2 * std::numbers::pi);
    };
    m->sweep[c] = c < kCodes / 2 ? pinned(level) : kCodes - 1 - pinned(kCodes - 1 - level);
    m->code_conversions[c] = kMaxConversionsPerCode;
    m->histogram[c] = 1;
  }
  const TransferResult t = Judge(*m, kNoise);
  EXPECT_TRUE(t.passed) << t.inl_codes << " at " << t.inl_at;
  EXPECT_NEAR(std::abs(t.inl_codes), 2.45, 0.03) << t.inl_at;
}

// A step's DNL within its limit (1.742 codes at 4 conversions of 0.3 codes
// of noise: 0.21 codes of noise in a step) by less than 3 standard
// deviations is as doubtful as one beyond it: both its codes are converted
// again. One further within, or a sweep that breaks a limit at more codes
// than are converted again, is not.
TEST(TransferVerdict, StepsNearTheDnlLimitAreConvertedAgain) {
  struct Case {
    double dnl;
    int steps;  // how many codes (from 1000 up, 4 apart) step so
    bool again;
  };
  const Case cases[] = {
      {1.94, 1, true},   {-1.94, 1, true},   // beyond
      {1.54, 1, true},   {-1.54, 1, true},   // 1 standard deviation within
      {1.10, 1, false},  {-1.10, 1, false},  // 3 within
      {1.94, 40, false},                     // 80 codes beyond: the card fails for a reason
  };
  for (const Case& c : cases) {
    auto m = Sound();
    m->conversions_per_code = 4;
    for (int step = 0; step < c.steps; ++step) {
      for (int code = 1000 + 4 * step; code < kCodes; ++code) m->sweep[code] += c.dnl;
    }
    const std::vector<int> again = DoubtfulCodes(*m, {}, 0.3, 64);
    const bool both = std::find(again.begin(), again.end(), 999) != again.end() &&
                      std::find(again.begin(), again.end(), 1000) != again.end();
    EXPECT_EQ(both, c.again) << c.dnl << " x " << c.steps;
    if (!c.again) {
      EXPECT_TRUE(again.empty()) << c.dnl << " x " << c.steps;
    }
  }
}

// The codes to convert again are chosen on an early estimate of the noise
// (here 1.5 codes: means within 4.5 codes of a rail would not be judged);
// the final estimate may be lower (1.2: within 3.6) and judge a code nearer
// the rail. Code 4, read 3 codes above the line at 4.0, is converted again.
// (A sweep read at 0 up to code 3 and one code lower than sound after.)
TEST(TransferVerdict, CodesNearARailAreConvertedAgainToo) {
  auto m = Sound();
  m->conversions_per_code = kMaxConversionsPerCode;
  for (int c = 0; c < kCodes; ++c) m->sweep[c] = std::max(0, c - 3);
  // Rising all the way (no fall to doubt), below 4.5 up to code 7.
  m->sweep[4] = 4.0;
  m->sweep[5] = 4.2;
  m->sweep[6] = 4.3;
  m->sweep[7] = 4.4;
  const std::vector<int> again = DoubtfulCodes(*m, {}, 1.5, 64);
  EXPECT_NE(std::find(again.begin(), again.end(), 4), again.end());
  NoiseEstimate final_noise;
  final_noise.reading = final_noise.codes = 1.2;
  EXPECT_EQ(AnalyseTransfer(*m, {}, final_noise, {}).inl_at, 4);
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
