/*
 * Converts moments, held as signed microseconds since 1970 UTC, to text and back. UTC output and
 * input with a zone use the calendar arithmetic here, while local output and input without a zone
 * go through the C library and so follow the process's time zone. Formatting first floors to whole
 * seconds, so moments before 1970 come out right. Parsing settles the form first, then the ranges,
 * then the zone, and the first failure is the one reported.
 */
#include "platform/utc_time.h"

#include <time.h>

#include <chrono>
#include <cstdio>

namespace platform {
namespace {

constexpr int64_t kMicro = 1000000;
constexpr int64_t kSecondsPerDay = 86400;

// Division rounding toward minus infinity, so that a moment before 1970 is
// still cut to the second (or day) it falls in.
int64_t FloorDiv(int64_t a, int64_t b) {
  // C++ division truncates toward zero, so a negative remainder means one step too high: for -1
  // and 1000000 the quotient 0 becomes -1. This holds for positive b only.
  return a / b - (a % b < 0 ? 1 : 0);
}

bool LeapYear(int64_t year) {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// The month must already be 1 to 12, since it indexes the table.
int DaysInMonth(int64_t year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && LeapYear(year) ? 29 : kDays[month - 1];
}

// Days since 1970-01-01 of a date of the proleptic Gregorian calendar, and
// back (the civil-calendar arithmetic over 400-year eras), without time_t
// or the C library's range.
int64_t DaysFromCivil(int64_t year, int month, int day) {
  // Years are counted from March, which puts the leap day at the very end; January and February
  // belong to the year before.
  year -= month <= 2 ? 1 : 0;
  const int64_t era = FloorDiv(year, 400);
  const int64_t year_of_era = year - era * 400;
  // The month term gives the days before a month counted from March: 0 for March, 155 / 5 = 31 for
  // April, 308 / 5 = 61 for May.
  const int64_t day_of_year = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
  const int64_t day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  // An era of 400 years has 146097 days, and 719468 days lie between 0000-03-01 and 1970-01-01, so
  // the latter yields 0.
  return era * 146097 + day_of_era - 719468;
}

struct CivilDate {
  int64_t year;
  int month, day;
};

CivilDate CivilFromDays(int64_t days) {
  days += 719468;
  const int64_t era = FloorDiv(days, 146097);
  const int64_t day_of_era = days - era * 146097;
  // Leap days are taken out before dividing by 365. On the era's last day, 146096, this leaves
  // 145999 and year 399; a plain division would give 400.
  const int64_t year_of_era =
      (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
  const int64_t day_of_year =
      day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  // Inverts the month term of DaysFromCivil: day 30 gives 152 / 153 = 0 (March), day 31 gives 157
  // / 153 = 1 (April).
  const int64_t shifted_month = (5 * day_of_year + 2) / 153;
  const int day = static_cast<int>(day_of_year - (153 * shifted_month + 2) / 5 + 1);
  const int month = static_cast<int>(shifted_month < 10 ? shifted_month + 3 : shifted_month - 9);
  return {year_of_era + era * 400 + (month <= 2 ? 1 : 0), month, day};
}

// Takes exactly count digits, with no sign or space. On failure value may already be overwritten.
bool Digits(std::string_view text, size_t at, size_t count, int& value) {
  if (at + count > text.size()) return false;
  value = 0;
  for (size_t i = at; i < at + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    value = value * 10 + (text[i] - '0');
  }
  return true;
}

// "hour 24: not 00 to 23".
std::string OutOfRange(const char* field, int value, int highest, int lowest = 0) {
  char text[96];
  std::snprintf(text, sizeof text, "%s %02d: not %02d to %02d", field, value, lowest, highest);
  return text;
}

std::optional<int64_t> Refuse(std::string* why, std::string reason) {
  if (why) *why = std::move(reason);
  return std::nullopt;
}

}  // namespace

// Milliseconds are cut, not rounded: -1 becomes second -1 with 999999 microseconds left, shown as
// 1969-12-31T23:59:59.999Z.
std::string FormatUtc(int64_t microseconds) {
  const int64_t seconds = FloorDiv(microseconds, kMicro);
  const int64_t days = FloorDiv(seconds, kSecondsPerDay);
  const int64_t of_day = seconds - days * kSecondsPerDay;
  const CivilDate date = CivilFromDays(days);
  char text[96];
  std::snprintf(
      text, sizeof text, "%04lld-%02d-%02dT%02d:%02d:%02d.%03dZ", static_cast<long long>(date.year),
      date.month, date.day, static_cast<int>(of_day / 3600), static_cast<int>(of_day / 60 % 60),
      static_cast<int>(of_day % 60), static_cast<int>((microseconds - seconds * kMicro) / 1000));
  return text;
}

std::string FormatLocal(int64_t microseconds) {
  const auto seconds = static_cast<time_t>(FloorDiv(microseconds, kMicro));
  std::tm parts{};
  if (!localtime_r(&seconds, &parts)) return "?";
  char text[64];
  if (std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S %Z", &parts) == 0) return "?";
  return text;
}

std::string LocalDate(int64_t microseconds) {
  const auto seconds = static_cast<time_t>(FloorDiv(microseconds, kMicro));
  std::tm parts{};
  if (!localtime_r(&seconds, &parts)) return "?";
  char text[32];
  if (std::strftime(text, sizeof text, "%Y-%m-%d", &parts) == 0) return "?";
  return text;
}

std::optional<int64_t> ParseTime(std::string_view text, TimeReading reading, std::string* why) {
  const std::string form = "not " + std::string(kTimeForms);
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  if (text.size() < 10 || !Digits(text, 0, 4, year) || text[4] != '-' ||
      !Digits(text, 5, 2, month) || text[7] != '-' || !Digits(text, 8, 2, day)) {
    return Refuse(why, form);
  }
  size_t pos = 10;
  const bool date_only = !(pos < text.size() && (text[pos] == 'T' || text[pos] == ' '));
  int64_t fraction = 0;
  if (!date_only) {
    // The length test must precede text[pos + 3], as Digits has only vouched for the two hour
    // digits.
    if (!Digits(text, pos + 1, 2, hour) || text.size() < pos + 6 || text[pos + 3] != ':' ||
        !Digits(text, pos + 4, 2, minute)) {
      return Refuse(why, form);
    }
    pos += 6;
    if (pos < text.size() && text[pos] == ':') {
      if (!Digits(text, pos + 1, 2, second)) return Refuse(why, form);
      pos += 3;
      if (pos < text.size() && text[pos] == '.') {
        ++pos;
        const size_t first = pos;
        // Each digit weighs a tenth of the one before: ".25" gives 200000 + 50000. After six
        // digits the scale is 0, so further ones are accepted but add nothing.
        int64_t scale = kMicro / 10;
        for (; pos < text.size() && text[pos] >= '0' && text[pos] <= '9'; ++pos) {
          fraction += (text[pos] - '0') * scale;
          scale /= 10;
        }
        if (pos == first) return Refuse(why, form);
      }
    }
  }
  std::optional<int> offset_seconds;
  if (pos < text.size()) {
    const std::string_view zone = text.substr(pos);
    int offset_hour = 0, offset_minute = 0;
    if (zone == "Z") {
      offset_seconds = 0;
    } else if ((zone[0] == '+' || zone[0] == '-') && zone.size() == 6 && zone[3] == ':' &&
               Digits(zone, 1, 2, offset_hour) && Digits(zone, 4, 2, offset_minute)) {
      if (offset_hour > 23) return Refuse(why, OutOfRange("offset hour", offset_hour, 23));
      if (offset_minute > 59) return Refuse(why, OutOfRange("offset minute", offset_minute, 59));
      // The sign is read from the character, so "-00:30" still gives -1800 although its hour is 0.
      offset_seconds = (offset_hour * 60 + offset_minute) * 60 * (zone[0] == '-' ? -1 : 1);
    } else {
      return Refuse(why, form);
    }
  }
  // Has to come before DaysInMonth, which relies on a valid month.
  if (month < 1 || month > 12) return Refuse(why, OutOfRange("month", month, 12, 1));
  const int days_in_month = DaysInMonth(year, month);
  if (day < 1 || day > days_in_month) {
    char reason[96];
    std::snprintf(reason, sizeof reason, "day %02d: not 01 to %02d in %04d-%02d", day,
                  days_in_month, year, month);
    return Refuse(why, reason);
  }
  if (hour > 23) return Refuse(why, OutOfRange("hour", hour, 23));
  if (minute > 59) return Refuse(why, OutOfRange("minute", minute, 59));
  if (second > 59) return Refuse(why, OutOfRange("second", second, 59));
  if (!offset_seconds && !reading.local_without_zone) {
    return Refuse(why, "no zone (Z or +-HH:MM)");
  }
  // A date alone as an end: the last moment before the next day begins,
  // whatever length the zone's rules give that day.
  const bool whole_day = date_only && reading.end_of_day;
  int64_t seconds = 0;
  if (offset_seconds) {
    // Local time minus its offset is UTC: 12:00+02:00 becomes 10:00.
    seconds = (DaysFromCivil(year, month, day) + (whole_day ? 1 : 0)) * kSecondsPerDay +
              hour * 3600 + minute * 60 + second - *offset_seconds;
  } else {
    std::tm parts{};
    parts.tm_year = year - 1900;
    parts.tm_mon = month - 1;
    // May be one past the month's end; mktime carries it into the next month.
    parts.tm_mday = day + (whole_day ? 1 : 0);
    parts.tm_hour = hour;
    parts.tm_min = minute;
    parts.tm_sec = second;
    parts.tm_isdst = -1;  // the zone's rules say whether summer time holds
    const time_t local = mktime(&parts);
    if (local == static_cast<time_t>(-1)) return Refuse(why, "no such local time");
    seconds = local;
  }
  // A whole day was computed as the start of the next one, so one microsecond less is its last
  // moment.
  return seconds * kMicro + fraction - (whole_day ? 1 : 0);
}

int64_t NowMicroseconds() {
  return std::chrono::duration_cast<std::chrono::microseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

}  // namespace platform
