#include "aiocheck/timing_analysis.h"

#include <algorithm>
#include <cmath>

#include "aiocheck/uncertainty.h"
#include "card/card_registers.h"

namespace aiocheck {

TimingResult AnalyseTiming(const Measurements& m, const Limits& limits) {
  TimingResult t;
  t.blocks = m.timing_blocks;
  t.conversions = static_cast<uint32_t>(m.timing_blocks * kBlockConversions);
  t.nominal_microseconds = card::kConversionAccesses * limits.bus_cycle_us;
  if (t.blocks == 0) return t;
  const auto begin = m.block_ns.begin();
  const auto end = begin + t.blocks;
  t.fastest_block_ns = *std::min_element(begin, end);
  const double agreeing = static_cast<double>(t.fastest_block_ns) * (1 + kAgreeingShare);
  t.agreeing_blocks = static_cast<int>(
      std::count_if(begin, end, [&](int64_t ns) { return static_cast<double>(ns) <= agreeing; }));
  t.unpreempted_blocks = static_cast<int>(
      std::count(m.block_preempted.begin(), m.block_preempted.begin() + t.blocks, false));
  t.undisturbed = t.agreeing_blocks >= kAgreeingBlocks && t.unpreempted_blocks > 0;
  t.microseconds = static_cast<double>(t.fastest_block_ns) / kBlockConversions / 1000;
  int64_t slowest_agreeing = t.fastest_block_ns;
  for (auto b = begin; b != end; ++b) {
    if (static_cast<double>(*b) <= agreeing) slowest_agreeing = std::max(slowest_agreeing, *b);
  }
  constexpr double kClockResolutionNs = 1;
  const double spread_ns =
      static_cast<double>(slowest_agreeing - t.fastest_block_ns) / std::sqrt(12.0);
  t.uncertainty_microseconds =
      kCoverageFactor * std::hypot(spread_ns, kClockResolutionNs) / kBlockConversions / 1000;
  t.deviation_percent = (t.microseconds / t.nominal_microseconds - 1) * 100;
  t.verdict =
      DecideFigure(t.deviation_percent, t.uncertainty_microseconds / t.nominal_microseconds * 100,
                   limits.conversion_time_percent, limits.decision, 1);
  const bool within = t.verdict.within;
  const bool too_slow = !within && t.deviation_percent > 0;
  t.warning = too_slow && !t.undisturbed;
  t.passed = within || t.warning;
  return t;
}

}  // namespace aiocheck
