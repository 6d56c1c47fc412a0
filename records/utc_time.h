// Times in the store: UTC, ISO 8601 ("2026-12-25T12:34:56.250Z"), and the
// same moment as microseconds since 1970 for ordering and filters; shown in
// local time with the zone.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace records {

// The moment as aiocheck writes it: UTC, milliseconds, "Z".
std::string FormatUtc(int64_t microseconds);

// YYYY-MM-DD[THH:MM[:SS[.fff...]]] with an optional Z or +-HH:MM; without
// a zone, local time. end_of_day: a date alone means the end of that day
// (its last microsecond), for --until. nullopt for anything else.
std::optional<int64_t> ParseTime(std::string_view text, bool end_of_day = false);

// "2026-12-25 13:34:56 CET", in the zone TZ names.
std::string FormatLocal(int64_t microseconds);

// Now, in microseconds since 1970.
int64_t NowMicroseconds();

}  // namespace records
