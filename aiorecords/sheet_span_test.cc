// The span of a day sheet from --since and --until, against a clock set
// here and the zone TZ names: today by default, a local day's bounds, the
// span of a day that summer time shortens, and the values refused.
#include "aiorecords/sheet_span.h"

#include <gtest/gtest.h>
#include <time.h>

#include <cstdlib>

#include "platform/utc_time.h"

namespace aiorecords {
namespace {

class SheetSpanTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("TZ", "Europe/Prague", 1);
    tzset();
  }
  void TearDown() override {
    unsetenv("TZ");
    tzset();
  }
};

int64_t At(const char* text) {
  return *platform::ParseTime(text);
}

TEST_F(SheetSpanTest, TheSpanFromWhatIsGiven) {
  // Now: 23:30 UTC on 5 January, already the 6th in Prague.
  const int64_t now = At("2027-01-05T23:30:00Z");
  const int64_t day6 = At("2027-01-05T23:00:00Z"), day7 = At("2027-01-06T23:00:00Z");
  const std::optional<std::string> none;
  struct Case {
    const char* name;
    std::optional<std::string> since, until;
    int64_t first, last;
  };
  const Case cases[] = {
      {"today, the local day", none, none, day6, day7 - 1},
      {"since a day: to today's end", "2027-01-04", none, At("2027-01-03T23:00:00Z"), day7 - 1},
      {"until a day: that day alone", none, "2027-01-04", At("2027-01-03T23:00:00Z"),
       At("2027-01-04T23:00:00Z") - 1},
      {"both", "2027-01-01", "2027-01-02", At("2026-12-31T23:00:00Z"),
       At("2027-01-02T23:00:00Z") - 1},
      {"moments", "2027-01-06T08:00", "2027-01-06T12:30", At("2027-01-06T07:00:00Z"),
       At("2027-01-06T11:30:00Z")},
      {"a moment with its zone", "2027-01-06T08:00Z", none, At("2027-01-06T08:00:00Z"), day7 - 1},
      {"the day summer time starts: 23 hours", none, "2027-03-28", At("2027-03-27T23:00:00Z"),
       At("2027-03-28T22:00:00Z") - 1},
  };
  for (const Case& c : cases) {
    std::string why;
    const auto span = SheetSpanOf(c.since, c.until, now, why);
    ASSERT_TRUE(span) << c.name << ": " << why;
    EXPECT_EQ(span->since_us, c.first) << c.name;
    EXPECT_EQ(span->until_us, c.last) << c.name;
  }
  // The same moment is still the 5th in New York.
  setenv("TZ", "America/New_York", 1);
  tzset();
  std::string why;
  const auto west = SheetSpanOf(none, none, now, why);
  ASSERT_TRUE(west);
  EXPECT_EQ(west->since_us, At("2027-01-05T05:00:00Z"));
  EXPECT_EQ(west->until_us, At("2027-01-06T05:00:00Z") - 1);
}

TEST_F(SheetSpanTest, AValueThatIsNoTimeOrASpanBackwardsIsRefused) {
  const int64_t now = At("2027-01-05T12:00:00Z");
  struct Case {
    std::optional<std::string> since, until;
    const char* why_starts;
  };
  const Case cases[] = {
      {"2027-02-30", std::nullopt, "--since 2027-02-30: day 30"},
      {std::nullopt, "yesterday", "--until yesterday: not "},
      {"2027-01-06", std::nullopt, "the span ends (2027-01-05 23:59:59 CET) before it starts"},
      {"2027-01-03", "2027-01-02", "the span ends"},
  };
  for (const Case& c : cases) {
    std::string why;
    EXPECT_FALSE(SheetSpanOf(c.since, c.until, now, why)) << c.why_starts;
    EXPECT_EQ(why.rfind(c.why_starts, 0), 0u) << why;
  }
}

}  // namespace
}  // namespace aiorecords
