// A card's earlier checks at a glance, for a page that shows one check:
// the few before it with their headline figures, and the drift flags that
// aiorecords history gives for the card up to that check.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "records/drift.h"
#include "records/store.h"

namespace records {

// A printed report has room for five.
inline constexpr size_t kEarlierChecksShown = 5;

struct EarlierCheck {
  int64_t id = 0;
  int64_t started_us = 0;  // show with FormatLocal (platform/utc_time.h)
  std::string verdict;     // PASS or FAIL
  std::optional<double> offset_codes, gain_percent, inl_codes;  // none: not measured
};

struct CardHistory {
  std::vector<EarlierCheck> earlier;  // newest first, at most kEarlierChecksShown
  size_t earlier_count = 0;           // every earlier check, those left out too
  std::vector<Drift> drift;           // over the card's checks up to this one
};

// The checks of serial before the check this_id (none: the check was not
// recorded, so every stored check of the card is earlier): those of a real
// card only, unless include_simulated (the page of a simulated check).
// Throws StoreError.
CardHistory LoadCardHistory(Store& store, const std::string& serial, std::optional<int64_t> this_id,
                            bool include_simulated = false);

}  // namespace records
