// A span's checks on both engines: its bounds, a station, real against
// simulated checks, the failing checks' numbers, and the cards whose
// figures drift as they stood at the span's end.
#include "records/span_checks.h"

#include <gtest/gtest.h>

#include "platform/utc_time.h"
#include "records/check_writer.h"
#include "records/test_stores.h"

namespace records {
namespace {

using testing::MakeReport;
using testing::ReportFacts;
using testing::TestStore;

class SpanChecksTest : public ::testing::TestWithParam<Engine> {
 protected:
  void SetUp() override {
    auto made = TestStore::Make(GetParam());
    if (made) made_.emplace(std::move(*made));
    if (!made_) GTEST_SKIP() << "no PostgreSQL test server (VELTRIX_TEST_PG_DIR)";
    store_ = Store::Open(made_->target(), Access::kWrite);
  }
  int64_t Write(const ReportFacts& facts) {
    return WriteCheck(*store_, RecordFromReport(MakeReport(facts)));
  }
  std::optional<TestStore> made_;
  std::unique_ptr<Store> store_;
};

int64_t At(const char* text) {
  return *platform::ParseTime(text);
}

std::vector<int64_t> Ids(const std::vector<CheckSummary>& checks) {
  std::vector<int64_t> ids;
  ids.reserve(checks.size());
  for (const CheckSummary& c : checks) ids.push_back(c.id);
  return ids;
}

TEST_P(SpanChecksTest, TheSpansChecksOldestFirst) {
  // Written out of time order; ids 1..6. The test reports are real cards'
  // checks; 1, 4 and 6 are made the simulated bench's here.
  Write({.started = "2026-01-02T09:00:00Z", .station = "bench-1"});
  Write({.started = "2026-01-02T08:00:00Z", .station = "bench-2", .pass = false});
  Write({.started = "2026-01-02T00:00:00Z", .station = "bench-1", .serial = std::nullopt});
  Write({.started = "2026-01-01T23:59:59.999Z", .station = "bench-1"});
  Write({.started = "2026-01-02T23:59:59.999Z", .station = "bench-2"});
  Write({.started = "2026-01-03T00:00:00Z", .station = "bench-1"});
  made_->RawSql("UPDATE checks SET program = 'aiocheck-sim', simulated = 1 WHERE id IN (1, 4, 6)");
  const int64_t since = At("2026-01-02T00:00:00Z"), until = At("2026-01-02T23:59:59.999999Z");
  struct Case {
    const char* name;
    int64_t since, until;
    const char* station;  // none: every station
    std::optional<bool> simulated;
    std::vector<int64_t> ids;
  };
  const Case cases[] = {
      {"real, the day's bounds included", since, until, nullptr, false, {3, 2, 5}},
      {"simulated", since, until, nullptr, true, {1}},
      {"all", since, until, nullptr, std::nullopt, {3, 2, 1, 5}},
      {"a station", since, until, "bench-2", std::nullopt, {2, 5}},
      {"a station of none", since, until, "bench-9", std::nullopt, {}},
      {"two days",
       At("2026-01-01T00:00:00Z"),
       At("2026-01-03T00:00:00Z"),
       nullptr,
       std::nullopt,
       {4, 3, 2, 1, 5, 6}},
  };
  for (const Case& c : cases) {
    ListFilter filter{.since_us = c.since, .until_us = c.until, .simulated = c.simulated};
    if (c.station) filter.station = c.station;
    EXPECT_EQ(Ids(SpanChecks(*store_, filter)), c.ids) << c.name;
  }
  const std::vector<CheckSummary> all = SpanChecks(*store_, {.since_us = since, .until_us = until});
  ASSERT_EQ(all.size(), 4u);
  EXPECT_FALSE(all[0].serial);
  EXPECT_FALSE(all[0].simulated);
  EXPECT_TRUE(all[2].simulated);
  EXPECT_EQ(all[1].station, "bench-2");
  EXPECT_EQ(all[1].verdict, "FAIL");
  EXPECT_EQ(FailingNumbers(all[1].failing), std::vector<int>{4});
  EXPECT_EQ(all[1].started_us, At("2026-01-02T08:00:00Z"));
  EXPECT_TRUE(FailingNumbers(all[0].failing).empty());
  EXPECT_EQ(FailingNumbers("4,5"), (std::vector<int>{4, 5}));
}

TEST_P(SpanChecksTest, DriftAsTheCardStoodAtTheSpansEnd) {
  // VX0001's INL grows by 0.4 a day (limit 2, drift beyond 1); VX0002 is
  // steady. On the 4th VX0001 has drifted 1.2; on the 3rd only 0.8.
  for (int day = 1; day <= 4; ++day) {
    const std::string started = "2026-01-0" + std::to_string(day) + "T10:00:00Z";
    Write({.started = started, .serial = "VX0001", .inl = 0.2 + 0.4 * (day - 1)});
    Write({.started = started, .serial = "VX0002"});
  }
  const auto drifting = [&](const char* day, const char* end) {
    const auto checks = SpanChecks(*store_, {.since_us = At(day), .until_us = At(end)});
    return DriftingCards(*store_, checks, At(end), std::nullopt);
  };
  const std::vector<CardDrift> fourth = drifting("2026-01-04T00:00:00Z", "2026-01-04T23:59:59Z");
  ASSERT_EQ(fourth.size(), 1u);
  EXPECT_EQ(fourth[0].serial, "VX0001");
  ASSERT_EQ(fourth[0].drift.size(), 1u);
  EXPECT_EQ(fourth[0].drift[0].figure, "INL");
  EXPECT_NEAR(fourth[0].drift[0].change, 1.2, 1e-9);
  EXPECT_TRUE(drifting("2026-01-03T00:00:00Z", "2026-01-03T23:59:59Z").empty());
}

INSTANTIATE_TEST_SUITE_P(Engines, SpanChecksTest,
                         ::testing::Values(Engine::kSqlite, Engine::kPostgresql),
                         [](const auto& param_info) {
                           return param_info.param == Engine::kSqlite ? "sqlite" : "postgresql";
                         });

}  // namespace
}  // namespace records
