#include "sim/model/bus_schedule.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace sim {
namespace {

// One run of accesses on 1 us cycles with 50 us of slack: when the host
// begins each, and where the schedule then puts its start.
TEST(BusSchedule, AbsorbsTheHostsDelaysUpToTheSlackThenRestarts) {
  BusSchedule schedule(1000, 50'000);
  struct Step {
    uint64_t host_ns;   // when the host begins the access
    uint64_t start_ns;  // the start the schedule gives it
  };
  const Step steps[] = {
      {0, 0},                  // the first access starts the schedule
      {1000, 1000},            // on time
      {2300, 2000},            // 300 ns late: starts where the last one ended
      {3000, 3000},            // the lost time is made up, not carried on
      {54'000, 4000},          // exactly the slack behind: still on the schedule
      {105'001, 105'001},      // more than the slack behind: a new schedule from now
      {106'400, 106'001},      // which the next accesses follow
      {5'000'000, 5'000'000},  // after a long pause (a key wait) likewise
      {5'000'000, 5'001'000},  // a host that begins early waits its turn
  };
  for (const Step& step : steps) {
    EXPECT_EQ(schedule.Begin(step.host_ns), step.start_ns) << "host at " << step.host_ns;
    EXPECT_EQ(schedule.end_ns(), step.start_ns + 1000) << "host at " << step.host_ns;
  }
}

// A wait that was given up ends the cycle where it stopped.
TEST(BusSchedule, CutWaitGoesOnFromTheCut) {
  BusSchedule schedule(1'000'000'000, 50'000);
  EXPECT_EQ(schedule.Begin(7'000'000), 7'000'000u);
  schedule.CutAt(60'000'000);
  EXPECT_EQ(schedule.end_ns(), 60'000'000u);
  EXPECT_EQ(schedule.Begin(60'000'100), 60'000'000u);
  EXPECT_EQ(schedule.end_ns(), 1'060'000'000u);
}

}  // namespace
}  // namespace sim
