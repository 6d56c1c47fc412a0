// Times as the store, the reports, --since and --until give them.
#include "platform/utc_time.h"

#include <gtest/gtest.h>
#include <time.h>

#include <cstdlib>
#include <string>

namespace platform {
namespace {

constexpr int64_t kSecond = 1000000;
constexpr int64_t kJan1 = 1767225600 * kSecond;  // 2026-01-01T00:00:00Z

class UtcTimeTest : public ::testing::Test {
 protected:
  void SetUp() override { SetZone("Europe/Prague"); }
  void TearDown() override {
    unsetenv("TZ");
    tzset();
  }
  static void SetZone(const char* zone) {
    setenv("TZ", zone, 1);
    tzset();
  }
};

TEST_F(UtcTimeTest, ParsesTheFormsItTakes) {
  const TimeReading local{.local_without_zone = true};
  const TimeReading until{.local_without_zone = true, .end_of_day = true};
  struct Case {
    const char* text;
    TimeReading reading;
    std::optional<int64_t> expected;
  };
  const Case cases[] = {
      {"2026-01-01Z", {}, kJan1},
      {"2026-01-01T00:00:00Z", {}, kJan1},
      {"2026-01-01T00:00:00+00:00", {}, kJan1},
      {"2026-01-01T00:00:00-00:00", {}, kJan1},
      {"2026-01-01T01:30+01:30", {}, kJan1},
      {"2025-12-31T19:00:00-05:00", {}, kJan1},
      {"2026-01-01 00:00:00Z", {}, kJan1},
      {"2026-01-01T00:00:00.250Z", {}, kJan1 + 250000},
      {"2026-01-01T00:00:00.123456789Z", {}, kJan1 + 123456},  // kept to the microsecond
      {"2026-01-01", local, kJan1 - 3600 * kSecond},           // Prague is an hour ahead in winter
      {"2026-07-01", local, kJan1 + (181 * 86400 - 7200) * kSecond},  // and two in summer
      {"2026-01-01", until, kJan1 + (86400 - 3600) * kSecond - 1},
      {"2026-03-29", until, kJan1 + (87 * 86400 + 22 * 3600) * kSecond - 1},  // a 23-hour day
      {"2026-01-01T10:00", until, kJan1 + 9 * 3600 * kSecond},  // a time is no whole day
      {"2026-01-01Z", {.end_of_day = true}, kJan1 + 86400 * kSecond - 1},
      {"2024-02-29T00:00:00Z", {}, 1709164800 * kSecond},  // a leap day
      {"2000-02-29T00:00:00Z", {}, 951782400 * kSecond},   // and one of a 400th year
      {"1969-12-31T23:59:59.500Z", {}, -500000},
      {"2038-01-19T03:14:08Z", {}, (int64_t{1} << 31) * kSecond},  // past 32-bit time
  };
  for (const Case& c : cases) {
    std::string why;
    EXPECT_EQ(ParseTime(c.text, c.reading, &why), c.expected) << c.text << ": " << why;
  }
}

// A time that does not exist is refused, never moved on to another day, and
// the message names the field at fault.
TEST_F(UtcTimeTest, RefusesWhatIsNoTimeNamingTheField) {
  const std::string form = "not " + std::string(kTimeForms);
  struct Case {
    const char* text;
    std::string why;
  };
  const Case cases[] = {
      {"2027-02-31T10:00:00Z", "day 31: not 01 to 28 in 2027-02"},
      {"2026-04-31T10:00:00Z", "day 31: not 01 to 30 in 2026-04"},
      {"2100-02-29T10:00:00Z", "day 29: not 01 to 28 in 2100-02"},  // no leap year
      {"2026-01-00T10:00:00Z", "day 00: not 01 to 31 in 2026-01"},
      {"2026-13-01T10:00:00Z", "month 13: not 01 to 12"},
      {"2026-00-01T10:00:00Z", "month 00: not 01 to 12"},
      {"2026-01-01T24:00:00Z", "hour 24: not 00 to 23"},
      {"2026-01-01T10:60:00Z", "minute 60: not 00 to 59"},
      {"2026-12-31T23:59:60Z", "second 60: not 00 to 59"},
      {"2026-01-01T10:00:00+24:00", "offset hour 24: not 00 to 23"},
      {"2026-01-01T10:00:00+01:60", "offset minute 60: not 00 to 59"},
      {"2026-01-01T10:00:00", "no zone (Z or +-HH:MM)"},
      {"2026-01-01", "no zone (Z or +-HH:MM)"},
      {"2026-1-01", form},
      {"yesterday", form},
      {"", form},
      {"2026-01-01T10", form},
      {"2026-01-01T10:00Q", form},
      {"2026-01-01T10:00+1", form},
      {"2026-01-01T10:00:00.Z", form},
      {"2026-01-01T10:00:00+0100", form},
      {"2026-01-01T10:00:00z", form},
  };
  for (const Case& c : cases) {
    std::string why;
    EXPECT_EQ(ParseTime(c.text, {}, &why), std::nullopt) << c.text;
    EXPECT_EQ(why, c.why) << c.text;
  }
  // Read as local time, a time without a zone is taken; a day that does not
  // exist still is not.
  EXPECT_TRUE(ParseTime("2026-01-01T10:00:00", {.local_without_zone = true}));
  std::string why;
  EXPECT_FALSE(ParseTime("2027-02-31", {.local_without_zone = true}, &why));
  EXPECT_EQ(why, "day 31: not 01 to 28 in 2027-02");
}

TEST_F(UtcTimeTest, FormatsUtcAndLocal) {
  const int64_t at = kJan1 + 123456;
  EXPECT_EQ(FormatUtc(at), "2026-01-01T00:00:00.123Z");
  EXPECT_EQ(ParseTime(FormatUtc(at)), at - 456);
  EXPECT_EQ(FormatLocal(at), "2026-01-01 01:00:00 CET");
  // Before 1970 a moment is still cut to the second it falls in.
  EXPECT_EQ(FormatUtc(-500000), "1969-12-31T23:59:59.500Z");
  EXPECT_EQ(FormatUtc(-1), "1969-12-31T23:59:59.999Z");
  SetZone("UTC");
  EXPECT_EQ(FormatLocal(-500000), "1969-12-31 23:59:59 UTC");
  EXPECT_EQ(FormatLocal(999999), "1970-01-01 00:00:00 UTC");
}

// The local day a moment falls on, in the zone TZ names: the same moment
// is another day east and west of UTC, and the day's bounds read back
// around it (a day of 23 hours where summer time starts).
TEST_F(UtcTimeTest, LocalDateIsTheDayInTheZone) {
  const int64_t late = kJan1 - kSecond;      // 2025-12-31T23:59:59Z
  EXPECT_EQ(LocalDate(late), "2026-01-01");  // Prague, an hour ahead
  SetZone("America/New_York");
  EXPECT_EQ(LocalDate(late), "2025-12-31");
  EXPECT_EQ(LocalDate(kJan1 + 5 * 3600 * kSecond), "2026-01-01");  // midnight there
  EXPECT_EQ(LocalDate(kJan1 + 5 * 3600 * kSecond - 1), "2025-12-31");
  SetZone("Europe/Prague");
  const int64_t spring = *ParseTime("2026-03-29T12:00:00Z");
  const auto first = ParseTime(LocalDate(spring), {.local_without_zone = true});
  const auto last = ParseTime(LocalDate(spring), {.local_without_zone = true, .end_of_day = true});
  ASSERT_TRUE(first && last);
  EXPECT_EQ(*last - *first + 1, 23 * 3600 * kSecond);
  EXPECT_EQ(LocalDate(*first), "2026-03-29");
  EXPECT_EQ(LocalDate(*first - 1), "2026-03-28");
  EXPECT_EQ(LocalDate(*last + 1), "2026-03-30");
}

// The calendar arithmetic against the C library's, a moment every 37 hours
// and a few seconds from 1901 to 2200, and back through the parser.
TEST_F(UtcTimeTest, UtcFormAgreesWithTheCLibraryAndReadsBack) {
  const int64_t step = (37 * 3600 + 17) * kSecond + 1000;
  for (int64_t at = -2145916800 * kSecond; at < 7258118400 * kSecond; at += step) {
    const auto seconds = static_cast<time_t>(at / kSecond - (at % kSecond < 0 ? 1 : 0));
    std::tm parts{};
    ASSERT_TRUE(gmtime_r(&seconds, &parts));
    char expected[64];
    std::strftime(expected, sizeof expected, "%Y-%m-%dT%H:%M:%S", &parts);
    const std::string text = FormatUtc(at);
    ASSERT_EQ(text.substr(0, 19), expected) << at;
    ASSERT_EQ(ParseTime(text), at - (at % 1000 + 1000) % 1000) << text;
  }
}

}  // namespace
}  // namespace platform
