#include "records/span_checks.h"

#include <algorithm>
#include <charconv>

namespace records {

std::vector<CheckSummary> SpanChecks(Store& store, const ListFilter& filter) {
  std::vector<CheckSummary> checks = ListChecks(store, filter);
  std::reverse(checks.begin(), checks.end());
  return checks;
}

std::vector<int> FailingNumbers(const std::string& failing) {
  std::vector<int> numbers;
  const char* at = failing.data();
  const char* const end = at + failing.size();
  while (at < end) {
    int number = 0;
    const auto [next, error] = std::from_chars(at, end, number);
    if (error == std::errc()) numbers.push_back(number);
    at = std::find(next, end, ',');
    if (at < end) ++at;
  }
  return numbers;
}

std::vector<CardDrift> DriftingCards(Store& store, const std::vector<CheckSummary>& checks,
                                     int64_t until_us, std::optional<bool> simulated) {
  std::vector<CardDrift> found;
  std::vector<std::string> seen;
  for (const CheckSummary& c : checks) {
    if (!c.serial || std::find(seen.begin(), seen.end(), *c.serial) != seen.end()) continue;
    seen.push_back(*c.serial);
    std::vector<HistoryRow> history = CardChecks(store, *c.serial, simulated);
    // As the card stood at the span's end: a later check is not yet known.
    std::erase_if(history, [until_us](const HistoryRow& row) { return row.started_us > until_us; });
    std::vector<Drift> drift = FindDrift(history);
    if (!drift.empty()) found.push_back({*c.serial, std::move(drift)});
  }
  return found;
}

}  // namespace records
