#include "records/drift.h"

#include <cmath>
#include <optional>

namespace records {
namespace {

struct Figure {
  const char* name;
  const char* unit;
  std::optional<double> HistoryRow::*value;
  std::optional<double> HistoryRow::*limit;
  bool magnitude;  // compare |value|: only a growing error counts
};

constexpr Figure kFigures[] = {
    {"offset", "codes", &HistoryRow::offset, &HistoryRow::offset_limit, false},
    {"gain", "%", &HistoryRow::gain, &HistoryRow::gain_limit, false},
    {"INL", "codes", &HistoryRow::inl, &HistoryRow::inl_limit, true},
    {"DNL", "codes", &HistoryRow::dnl, &HistoryRow::dnl_limit, true},
    {"conversion time", "%", &HistoryRow::deviation_percent, &HistoryRow::time_limit_percent, true},
};

}  // namespace

std::vector<Drift> FindDrift(const std::vector<HistoryRow>& history) {
  size_t first = 0;
  for (size_t i = 0; i < history.size(); ++i) {
    if (history[i].verdict == "FAIL") first = i + 1;
  }
  std::vector<Drift> found;
  if (history.size() - first < static_cast<size_t>(kDriftMinimumChecks)) return found;
  const HistoryRow& newest_row = history.back();
  for (const Figure& f : kFigures) {
    const std::optional<double>& limit = newest_row.*f.limit;
    const std::optional<double>& newest = newest_row.*f.value;
    if (!limit || !newest) continue;
    // The oldest check since the FAIL that measured this figure.
    const HistoryRow* oldest_row = nullptr;
    for (size_t i = first; i + 1 < history.size(); ++i) {
      if ((history[i].*f.value).has_value()) {
        oldest_row = &history[i];
        break;
      }
    }
    if (oldest_row == nullptr) continue;
    const double oldest = *(oldest_row->*f.value);
    const double change = f.magnitude ? std::fabs(*newest) - std::fabs(oldest) : *newest - oldest;
    if ((f.magnitude ? change : std::fabs(change)) > *limit / 2) {
      found.push_back(
          {f.name, f.unit, oldest_row->id, newest_row.id, oldest, *newest, change, *limit});
    }
  }
  return found;
}

}  // namespace records
