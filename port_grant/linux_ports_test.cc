#include "port_grant/linux_ports.h"

#include <gtest/gtest.h>

namespace port_grant {
namespace {

TEST(TickCountAtTest, CountsWholeTicksAndWrapsAtSixteenBits) {
  struct Case {
    uint64_t elapsed_ns;
    uint16_t ticks;
  } cases[] = {
      {0, 0},
      {platform::kTickNs - 1, 0},
      {platform::kTickNs, 1},
      {65535 * platform::kTickNs, 65535},
      {65536 * platform::kTickNs, 0},
      {65537 * platform::kTickNs + platform::kTickNs / 2, 1},
      {3600'000'000'000u, 7},  // an hour is 65543.9 ticks
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TickCountAt(c.elapsed_ns), c.ticks) << c.elapsed_ns << " ns";
  }
}

}  // namespace
}  // namespace port_grant
