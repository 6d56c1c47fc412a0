// The times of --since and --until and of the reports.
#include "records/utc_time.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace records {
namespace {

class UtcTimeTest : public ::testing::Test {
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

TEST_F(UtcTimeTest, ParsesTheFormsItTakes) {
  const int64_t s = 1000000;
  const int64_t jan1 = 1767225600 * s;  // 2026-01-01T00:00:00Z
  struct Case {
    const char* text;
    bool end_of_day;
    std::optional<int64_t> expected;
  };
  const Case cases[] = {
      {"2026-01-01Z", false, jan1},
      {"2026-01-01T00:00:00Z", false, jan1},
      {"2026-01-01T01:30+01:30", false, jan1},
      {"2026-01-01T00:00:00.250Z", false, jan1 + 250000},
      {"2026-01-01", false, jan1 - 3600 * s},                  // Prague is an hour ahead in winter
      {"2026-07-01", false, jan1 + (181 * 86400 - 7200) * s},  // and two in summer
      {"2026-01-01", true, jan1 + (86400 - 3600) * s - 1},
      {"2026-03-29", true, jan1 + (87 * 86400 + 22 * 3600) * s - 1},  // a 23-hour day
      {"2026-01-01T10:00", true, jan1 + 9 * 3600 * s},                // a time is no whole day
      {"2026-13-01", false, std::nullopt},
      {"2026-1-01", false, std::nullopt},
      {"yesterday", false, std::nullopt},
      {"2026-01-01T10", false, std::nullopt},
      {"2026-01-01T10:00Q", false, std::nullopt},
      {"2026-01-01T10:00+1", false, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseTime(c.text, c.end_of_day), c.expected) << c.text;
}

TEST_F(UtcTimeTest, FormatsUtcAndLocal) {
  const int64_t at = 1767225600LL * 1000000 + 123456;
  EXPECT_EQ(FormatUtc(at), "2026-01-01T00:00:00.123Z");
  EXPECT_EQ(ParseTime(FormatUtc(at)), at - 456);
  EXPECT_EQ(FormatLocal(at), "2026-01-01 01:00:00 CET");
}

}  // namespace
}  // namespace records
