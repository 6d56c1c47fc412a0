// The span a day sheet covers, from --since and --until as given: each a
// local day (or a moment) in the zone TZ names. The span ends with today
// unless --until says otherwise, and starts on the day it ends unless
// --since says otherwise: nothing given is today, --until alone that one
// day, --since alone from that day to today's end.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace aiorecords {

struct SheetSpan {
  int64_t since_us = 0, until_us = 0;  // both included
};

// now_us: the moment "today" is the local day of. nullopt with why where a
// value is no time or the span ends before it starts.
std::optional<SheetSpan> SheetSpanOf(const std::optional<std::string>& since,
                                     const std::optional<std::string>& until, int64_t now_us,
                                     std::string& why);

}  // namespace aiorecords
