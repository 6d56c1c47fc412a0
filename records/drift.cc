#include "records/drift.h"

#include <cmath>
#include <optional>

namespace records {

std::vector<Drift> FindDrift(const std::vector<HistoryRow>& history) {
  size_t first = 0;
  for (size_t i = 0; i < history.size(); ++i) {
    if (history[i].verdict == "FAIL") first = i + 1;
  }
  std::vector<Drift> found;
  if (history.size() - first < static_cast<size_t>(kDriftMinimumChecks)) return found;
  const HistoryRow& newest_row = history.back();
  for (const trend_figures::FigureSpec& f : trend_figures::Figures()) {
    const std::optional<double>& limit = trend_figures::At(newest_row.limit, f.figure);
    const std::optional<double>& newest = trend_figures::At(newest_row.value, f.figure);
    if (!limit || !newest) continue;
    // The oldest check since the FAIL that measured this figure.
    const HistoryRow* oldest_row = nullptr;
    for (size_t i = first; i + 1 < history.size(); ++i) {
      if (trend_figures::At(history[i].value, f.figure).has_value()) {
        oldest_row = &history[i];
        break;
      }
    }
    if (oldest_row == nullptr) continue;
    const double oldest = *trend_figures::At(oldest_row->value, f.figure);
    const double change = f.magnitude ? std::fabs(*newest) - std::fabs(oldest) : *newest - oldest;
    if ((f.magnitude ? change : std::fabs(change)) > *limit / 2) {
      found.push_back({std::string(f.name), std::string(f.unit), oldest_row->id, newest_row.id,
                       oldest, *newest, change, *limit});
    }
  }
  return found;
}

}  // namespace records
