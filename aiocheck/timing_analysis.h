// Judging the conversion time from short blocks of conversions timed on the
// monotonic clock. A block the host preempted only lasts longer, so the
// fastest block counts. A conversion too fast always fails (no host makes a
// card faster); one too slow fails only when several blocks agree with the
// fastest and at least one block ran without the host preempting the
// program (a host that shares the processor evenly slows every block
// alike, so agreeing blocks alone prove nothing). Otherwise the check warns
// that the host never let a block run undisturbed and does not fail the
// card for it.
#pragma once

#include <cstdint>

#include "aiocheck/expect_file.h"
#include "aiocheck/figure_decision.h"
#include "aiocheck/measurements.h"

namespace aiocheck {

// Blocks within this share of the fastest agree with it, and this many
// must agree for the fastest to count as undisturbed.
inline constexpr double kAgreeingShare = 0.05;
inline constexpr int kAgreeingBlocks = 3;

struct TimingResult {
  uint32_t conversions = 0;  // timed in all
  int blocks = 0;
  int64_t fastest_block_ns = 0;
  int agreeing_blocks = 0;     // within kAgreeingShare of the fastest
  int unpreempted_blocks = 0;  // ran without the host preempting the program
  // kAgreeingBlocks agree with the fastest, and a block ran unpreempted.
  bool undisturbed = false;
  double microseconds = 0;  // the fastest block over its conversions
  // Expanded (k = 2): the spread of the blocks that agree with the fastest
  // (the undisturbed time lies among them, uniformly as far as is known)
  // and the clock's resolution, over the block's conversions.
  double uncertainty_microseconds = 0;
  double nominal_microseconds = 0;
  double deviation_percent = 0;
  FigureVerdict verdict;  // the deviation against its limit
  bool passed = false;
  // Too slow, but no block is known to have run undisturbed: not failed.
  bool warning = false;
};

TimingResult AnalyseTiming(const Measurements& m, const Limits& limits);

}  // namespace aiocheck
