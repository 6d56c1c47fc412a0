#include "records/card_history.h"

#include "records/queries.h"

namespace records {

CardHistory LoadCardHistory(Store& store, const std::string& serial, std::optional<int64_t> this_id,
                            bool include_simulated) {
  std::vector<HistoryRow> rows =
      CardChecks(store, serial, include_simulated ? std::nullopt : std::optional<bool>(false));
  if (this_id) {
    // The card's checks up to and including this one.
    for (size_t i = 0; i < rows.size(); ++i) {
      if (rows[i].id == *this_id) {
        rows.resize(i + 1);
        break;
      }
    }
  }
  CardHistory history;
  history.drift = FindDrift(rows);
  for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
    if (this_id && it->id == *this_id) continue;
    ++history.earlier_count;
    if (history.earlier.size() == kEarlierChecksShown) continue;
    using trend_figures::At, trend_figures::Figure;
    history.earlier.push_back({it->id, it->started_us, it->verdict, At(it->value, Figure::kOffset),
                               At(it->value, Figure::kGain), At(it->value, Figure::kInl)});
  }
  return history;
}

}  // namespace records
