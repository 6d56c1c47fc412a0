// The conversions a code the sweep takes for the noise it meets.
#include "aiocheck/transfer_analysis.h"

#include <gtest/gtest.h>

namespace aiocheck {
namespace {

TEST(ConversionsPerCode, GrowWithTheNoiseUpToTheCap) {
  EXPECT_EQ(ConversionsPerCode(0, 1), 1);
  // Too little noise to move a rounded reading.
  EXPECT_EQ(ConversionsPerCode(0.05, 1), 1);
  int previous = 1;
  for (const double noise : {0.2, 0.3, 0.5, 1.0, 2.0}) {
    const int n = ConversionsPerCode(noise, 1);
    EXPECT_GE(n, previous) << noise;
    previous = n;
  }
  EXPECT_GT(ConversionsPerCode(0.5, 1), 1);
  EXPECT_EQ(ConversionsPerCode(1000, 1), 64);
}

TEST(ConversionsPerCode, NeverFewerThanAsked) {
  EXPECT_EQ(ConversionsPerCode(0, 5), 5);
  EXPECT_EQ(ConversionsPerCode(0.5, 40), 40);
}

}  // namespace
}  // namespace aiocheck
