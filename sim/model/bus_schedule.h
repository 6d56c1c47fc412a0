// When each access of a bus paced by the wall clock starts and ends. Accesses
// follow one another on a schedule: each ends one cycle after the one before
// it ended, not one cycle after its own start, so the program's own time
// between accesses is absorbed and simulated time keeps the wall clock's pace
// over any loop. A host that falls behind by more than the slack (preempted,
// or the program waited for a key) restarts the schedule from now instead of
// catching up with a burst of accesses that take no time.
#pragma once

#include <cstdint>

namespace sim {

class BusSchedule {
 public:
  static constexpr uint64_t kSlackNs = 50'000;

  explicit BusSchedule(uint64_t cycle_ns, uint64_t slack_ns = kSlackNs)
      : cycle_ns_(cycle_ns), slack_ns_(slack_ns) {}

  // The access that the host begins at now_ns: returns its start, and its
  // end is then end_ns().
  uint64_t Begin(uint64_t now_ns) {
    const uint64_t start = now_ns > end_ns_ + slack_ns_ ? now_ns : end_ns_;
    end_ns_ = start + cycle_ns_;
    return start;
  }
  uint64_t end_ns() const { return end_ns_; }
  // The wait for the end was given up at now_ns: the schedule goes on from
  // there.
  void CutAt(uint64_t now_ns) { end_ns_ = now_ns; }

 private:
  const uint64_t cycle_ns_;
  const uint64_t slack_ns_;
  uint64_t end_ns_ = 0;
};

}  // namespace sim
