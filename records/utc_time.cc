/*
 * Converts between text and the one form of time used here, a count of microseconds since 1970 in
 * UTC. ParseTime reads its fields through Digits, which checks the bounds itself, and lets the C
 * library do the calendar and zone arithmetic. FormatUtc writes UTC with milliseconds, while
 * FormatLocal writes whole seconds in the machine's zone for people to read.
 */
#include "records/utc_time.h"

#include <ctime>

#include <chrono>
#include <cstdio>

namespace records {
namespace {

constexpr int64_t kMicro = 1000000;

// Reads exactly count digits. A text that ends too early gives false, so callers need no length
// test of their own for the digits; value is meaningful only on true.
bool Digits(std::string_view text, size_t at, size_t count, int& value) {
  if (at + count > text.size()) return false;
  value = 0;
  for (size_t i = at; i < at + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    value = value * 10 + (text[i] - '0');
  }
  return true;
}

}  // namespace

// The last three digits of the microseconds are dropped, not rounded: 1735689600500999 gives
// 2025-01-01T00:00:00.500Z.
std::string FormatUtc(int64_t microseconds) {
  const time_t seconds = static_cast<time_t>(microseconds / kMicro);
  std::tm parts{};
  gmtime_r(&seconds, &parts);
  char text[96];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", parts.tm_year + 1900,
                parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec,
                static_cast<int>(microseconds % kMicro / 1000));
  return text;
}

// Takes a date, optionally followed by 'T' or a blank with hours and minutes, seconds and a
// fraction, then "Z", an offset such as +02:00, or nothing for local time. end_of_day matters only
// for a date without a time.
std::optional<int64_t> ParseTime(std::string_view text, bool end_of_day) {
  std::tm parts{};
  int year, month, day, hour = 0, minute = 0, second = 0;
  // The length is tested before text[4] and text[7] are read.
  if (!Digits(text, 0, 4, year) || text.size() < 10 || text[4] != '-' ||
      !Digits(text, 5, 2, month) || text[7] != '-' || !Digits(text, 8, 2, day)) {
    return std::nullopt;
  }
  if (month < 1 || month > 12 || day < 1 || day > 31) return std::nullopt;
  size_t pos = 10;
  bool date_only = true;
  int64_t fraction = 0;
  if (pos < text.size() && (text[pos] == 'T' || text[pos] == ' ')) {
    date_only = false;
    if (!Digits(text, pos + 1, 2, hour) || text.size() < pos + 6 || text[pos + 3] != ':' ||
        !Digits(text, pos + 4, 2, minute)) {
      return std::nullopt;
    }
    pos += 6;
    if (pos < text.size() && text[pos] == ':') {
      if (!Digits(text, pos + 1, 2, second)) return std::nullopt;
      pos += 3;
      if (pos < text.size() && text[pos] == '.') {
        ++pos;
        int64_t scale = 100000;
        const size_t first = pos;
        while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
          // The first digit counts 100000 microseconds, so ".5" gives 500000. After six digits
          // scale is 0, and further ones are read but add nothing.
          fraction += (text[pos] - '0') * scale;
          scale /= 10;
          ++pos;
        }
        if (pos == first) return std::nullopt;
      }
    }
    // Second 60 is let through for leap seconds; the conversion carries it into the next minute.
    if (hour > 23 || minute > 59 || second > 60) return std::nullopt;
  }
  parts.tm_year = year - 1900;
  parts.tm_mon = month - 1;
  // A date alone as an end: the last moment before the next day begins,
  // whatever length the zone's rules give that day.
  const bool whole_day = date_only && end_of_day;
  // The day may run past the end of the month here, since mktime and timegm carry it over: January
  // 32 becomes February 1.
  parts.tm_mday = day + (whole_day ? 1 : 0);
  parts.tm_hour = hour;
  parts.tm_min = minute;
  parts.tm_sec = second;
  int64_t seconds;
  // Nothing left after the date or time means that no zone was given.
  if (pos == text.size()) {
    parts.tm_isdst = -1;  // local time: the zone's rules say
    const time_t local = mktime(&parts);
    if (local == static_cast<time_t>(-1)) return std::nullopt;
    seconds = local;
  } else {
    int offset = 0;
    if (text.substr(pos) == "Z") {
      offset = 0;
    } else if ((text[pos] == '+' || text[pos] == '-') && text.size() == pos + 6 &&
               text[pos + 3] == ':') {
      int oh, om;
      if (!Digits(text, pos + 1, 2, oh) || !Digits(text, pos + 4, 2, om) || oh > 23 || om > 59) {
        return std::nullopt;
      }
      // East of Greenwich is positive, so +02:00 is 7200 seconds and is subtracted below:
      // 12:00+02:00 becomes 10:00 UTC.
      offset = (oh * 60 + om) * 60 * (text[pos] == '-' ? -1 : 1);
    } else {
      return std::nullopt;
    }
    seconds = static_cast<int64_t>(timegm(&parts)) - offset;
  }
  // For a whole day seconds is the next midnight, and one microsecond less is the last moment of
  // the day asked for.
  return seconds * kMicro + fraction - (whole_day ? 1 : 0);
}

std::string FormatLocal(int64_t microseconds) {
  const time_t seconds = static_cast<time_t>(microseconds / kMicro);
  std::tm parts{};
  localtime_r(&seconds, &parts);
  char text[64];
  // strftime returns 0 when the result does not fit, and the buffer's content is then undefined.
  if (std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S %Z", &parts) == 0) return "?";
  return text;
}

int64_t NowMicroseconds() {
  return std::chrono::duration_cast<std::chrono::microseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

}  // namespace records
