// A card that still passes but moves toward its limits from one check to
// the next. Over the checks since the card's last FAIL (at least three), a
// figure drifts when the change from the oldest of them to the newest
// exceeds half the newest check's limit for it: the signed change for the
// signed figures whose size is no error (offset, gain), the change of the
// magnitude for the others (INL, DNL, noise, the conversion time's
// deviation: a growing error); the trend figures' table says which.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "records/queries.h"

namespace records {

inline constexpr int kDriftMinimumChecks = 3;

struct Drift {
  std::string figure;  // the trend figure's name: "offset", ... "conversion time"
  std::string unit;    // its unit: "codes" or "%"
  int64_t oldest_id = 0, newest_id = 0;
  double oldest = 0, newest = 0, change = 0, limit = 0;
};

// history oldest first, as CardChecks gives it.
std::vector<Drift> FindDrift(const std::vector<HistoryRow>& history);

}  // namespace records
