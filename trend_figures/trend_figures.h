// The figures a card's history follows from one check to the next, one row
// each: its name and unit, the limit it is judged against, where the check's
// JSON report holds the two, how it is shown and how drift reads it. Every
// view of a history (aiorecords history and its plot, the history page, the
// drift flags) walks this one table, so they all show the same figures the
// same way.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "check_report/check_numbers.h"
#include "check_report/report.h"

namespace trend_figures {

enum class Figure : size_t { kOffset, kGain, kInl, kDnl, kNoise, kTimeDeviation };

inline constexpr size_t kFigureCount = 6;

// Where a report holds a number: none where the report lacks it.
using ReportReading = std::optional<double> (*)(const check_report::Report& report);

struct FigureSpec {
  Figure figure;
  std::string_view name;  // as text output and drift lines name it: "offset"
  std::string_view unit;  // "codes" or "%"
  int decimals;           // shown to this many decimals
  // Shown with its sign, its limit holding on both sides of zero; otherwise
  // a size at or above zero with its limit above.
  bool is_signed;
  // An error whose size counts: drift is the growth of its magnitude, not
  // its signed change.
  bool magnitude;
  check_report::CheckKind check;  // the check that measures it
  ReportReading value;            // the figure in a report
  ReportReading limit;            // the limit it was judged against
  // The size it could have had and passed, as the check applied that limit
  // (none in a report written before reports said so).
  ReportReading acceptance;
};

// In the order every view shows them.
const std::array<FigureSpec, kFigureCount>& Figures();

const FigureSpec& SpecOf(Figure figure);

// A value as every view shows it: to the figure's decimals, a signed
// figure with its sign ("+0.25", "0.40").
std::string Shown(const FigureSpec& figure, double value);

// One check's value (or limit) of each figure, indexed by Figure; none where
// the check did not measure it.
using Values = std::array<std::optional<double>, kFigureCount>;

inline std::optional<double>& At(Values& values, Figure figure) {
  return values[static_cast<size_t>(figure)];
}
inline const std::optional<double>& At(const Values& values, Figure figure) {
  return values[static_cast<size_t>(figure)];
}

}  // namespace trend_figures
