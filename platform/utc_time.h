// The one owner of times as text. The store and the reports hold a moment
// in UTC in ISO 8601 ("2026-12-25T12:34:56.250Z") and as microseconds since
// 1970 (for ordering and filters); people see it in local time with the
// zone, cut to the second. New input (an option's time, an imported report's
// time) is read strictly: a date or time that does not exist is refused with
// the field that is wrong named, never moved on to another day.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The moment in the store's form: UTC, milliseconds, "Z" (the fraction
// beyond the millisecond dropped, also before 1970).
std::string FormatUtc(int64_t microseconds);

// "2026-12-25 13:34:56 CET", in the zone TZ names, the fraction of the second
// dropped (1969-12-31T23:59:59.5Z is 23:59:59 UTC, not 00:00:00).
std::string FormatLocal(int64_t microseconds);

// The local day (in the zone TZ names) the moment falls on, "2026-12-25":
// with ParseTime it gives that day's first and last microsecond.
std::string LocalDate(int64_t microseconds);

// How ParseTime takes what the text leaves open.
struct TimeReading {
  // A time without a zone is local time (an operator's --since); false: it
  // must say Z or +-HH:MM (a report's time, read on any machine).
  bool local_without_zone = false;
  // A date alone is the end of that day, its last microsecond (--until).
  bool end_of_day = false;
};

// YYYY-MM-DD[(T| )HH:MM[:SS[.f...]]] with an optional Z or +-HH:MM, as
// microseconds since 1970 in UTC; the fraction is kept to the microsecond.
// nullopt for anything else, with why (the field at fault and its range)
// in *why when given.
std::optional<int64_t> ParseTime(std::string_view text, TimeReading reading = {},
                                 std::string* why = nullptr);

// The forms ParseTime takes, for a message that refuses one.
inline constexpr std::string_view kTimeForms = "YYYY-MM-DD[THH:MM[:SS[.fff]]][Z|+-HH:MM]";

// Now, in microseconds since 1970.
int64_t NowMicroseconds();

}  // namespace platform
