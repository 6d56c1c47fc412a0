// The checks of a span of time, for a station's day: each check with its
// verdict and failing checks, oldest first, and the cards among them whose
// figures drift toward a limit. Only reads; the same answers on both
// engines.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "records/drift.h"
#include "records/queries.h"
#include "records/store.h"

namespace records {

// The checks filter matches (its since_us and until_us the span, both
// included), oldest first. Throws StoreError.
std::vector<CheckSummary> SpanChecks(Store& store, const ListFilter& filter);

// "4,5" as the store keeps a check's failing checks: 4 and 5.
std::vector<int> FailingNumbers(const std::string& failing);

struct CardDrift {
  std::string serial;
  std::vector<Drift> drift;  // as FindDrift gives it, never empty
};

// The cards of checks (in the order they first appear) whose figures
// drift, judged over each card's checks up to until_us of the kind
// simulated names (as CardChecks takes it). Throws StoreError.
std::vector<CardDrift> DriftingCards(Store& store, const std::vector<CheckSummary>& checks,
                                     int64_t until_us, std::optional<bool> simulated);

}  // namespace records
