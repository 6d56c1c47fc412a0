// The store on both engines: what is written comes back the same through
// every query, hostile text stays as it was, a store of a newer schema or
// one that is not a store is refused unchanged, and a check whose write
// fails half-way leaves nothing.
#include <gtest/gtest.h>

#include <soci/soci.h>
#include <soci/sqlite3/soci-sqlite3.h>
#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>

#include "check_report/check_numbers.h"
#include "check_report/packed_report.h"
#include "check_report/report_json.h"
#include "check_report/testdata/written_reports.h"
#include "platform/shown_text.h"
#include "platform/utc_time.h"
#include "records/card_history.h"
#include "records/check_identity.h"
#include "records/check_writer.h"
#include "records/postgres_client.h"
#include "records/queries.h"
#include "records/schema.h"
#include "records/store.h"
#include "records/test_stores.h"

namespace records {
namespace {

using testing::MakeReport;
using testing::ReportFacts;
using testing::TestStore;

// Each TEST_P body runs once for each engine on a store of its own. A Store that a test opens is a
// local of the body, so it closes before made_ is destroyed and takes the folder or database with
// it.
class StoreTest : public ::testing::TestWithParam<Engine> {
 protected:
  void SetUp() override {
    auto made = TestStore::Make(GetParam());
    // TestStore has a move constructor but no assignment, so the optional is filled with emplace.
    if (made) made_.emplace(std::move(*made));
    // Skipping in SetUp keeps the body from running, so Open and the tests can use made_ without
    // testing it.
    if (!made_) GTEST_SKIP() << "no PostgreSQL test server (VELTRIX_TEST_PG_DIR)";
  }
  std::unique_ptr<Store> Open(Access access = Access::kWrite) {
    return Store::Open(made_->target(), access);
  }
  // The facts go through JSON text and RecordFromReport instead of straight into a record, so each
  // write exercises the report reader too. The returned id is what the tests compare with.
  int64_t Write(Store& store, const ReportFacts& facts) {
    return WriteCheck(store, RecordFromReport(MakeReport(facts)));
  }
  std::optional<TestStore> made_;
};

std::vector<int64_t> Ids(const std::vector<CheckSummary>& checks) {
  std::vector<int64_t> ids;
  ids.reserve(checks.size());
  for (const auto& c : checks) ids.push_back(c.id);
  return ids;
}

TEST_P(StoreTest, FiltersFindTheChecksTheyName) {
  auto store = Open();
  // Ids 1..5 in time order but written out of order; two cards, two stations.
  const ReportFacts fact_list[] = {
      {.started = "2026-01-01T08:00:00Z", .station = "bench-1", .serial = "VX0001"},
      {.started = "2026-01-02T23:59:59.500Z", .station = "bench-2", .serial = "VX0002"},
      {.started = "2026-01-03T00:00:00Z", .station = "bench-1", .serial = "VX0001", .pass = false},
      {.started = "2026-01-04T12:00:00Z", .station = "bench-2", .serial = std::nullopt},
      {.started = "2026-01-05T12:00:00Z", .station = "bench-1", .serial = "VX0001"},
  };
  for (const ReportFacts& facts : fact_list) Write(*store, facts);
  struct Case {
    const char* name;
    ListFilter filter;
    std::vector<int64_t> ids;
  };
  const auto at = [](const char* text, bool end = false) {
    return platform::ParseTime(text, {.end_of_day = end});
  };
  const Case cases[] = {
      {"all, newest first", {}, {5, 4, 3, 2, 1}},
      {"serial", {.serial = "VX0001"}, {5, 3, 1}},
      {"station", {.station = "bench-2"}, {4, 2}},
      {"fail", {.verdict = "FAIL"}, {3}},
      {"since a day", {.since_us = at("2026-01-03Z")}, {5, 4, 3}},
      {"until a whole day", {.until_us = at("2026-01-02Z", true)}, {2, 1}},
      {"one day", {.since_us = at("2026-01-02Z"), .until_us = at("2026-01-02Z", true)}, {2}},
      {"limit", {.limit = 2}, {5, 4}},
      {"limit and serial", {.serial = "VX0001", .limit = 2}, {5, 3}},
      {"limit above the matches", {.station = "bench-2", .limit = 9}, {4, 2}},
      {"serial and station", {.serial = "VX0002", .station = "bench-1"}, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Ids(ListChecks(*store, c.filter)), c.ids) << c.name;
    std::vector<int64_t> exported;
    ExportChecks(*store, c.filter, {},
                 [&](const ExportRow& row) { exported.push_back(row.check.id); });
    // The same checks as the list, the newest N for a limit too, oldest first.
    std::reverse(exported.begin(), exported.end());
    EXPECT_EQ(exported, c.ids) << c.name << " (export, oldest first)";
  }
}

TEST_P(StoreTest, ACheckComesBackAsItWasWritten) {
  auto store = Open();
  ReportFacts facts{.serial = "VX0001", .pass = false, .offset = -1.25, .inl = 1.5};
  const std::string json = MakeReport(facts);
  const int64_t id = WriteCheck(*store, RecordFromReport(json));
  const auto report = LoadReport(*store, id);
  ASSERT_TRUE(report);
  EXPECT_EQ(report->json, json);
  EXPECT_EQ(report->text, "VELTRIX card check\nverdict: FAIL\n");
  EXPECT_FALSE(LoadReport(*store, id + 1));
  const auto list = ListChecks(*store, {});
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].failing, "4");
  EXPECT_EQ(list[0].address, 0x200);
  EXPECT_EQ(list[0].operator_name, "tech");
  const auto history = CardChecks(*store, "VX0001");
  ASSERT_EQ(history.size(), 1u);
  using trend_figures::At, trend_figures::Figure;
  EXPECT_EQ(At(history[0].value, Figure::kOffset), -1.25);
  EXPECT_EQ(At(history[0].value, Figure::kInl), 1.5);
  EXPECT_EQ(At(history[0].limit, Figure::kGain), 0.5);
  EXPECT_DOUBLE_EQ(*At(history[0].value, Figure::kTimeDeviation), 1.0);
  // The named fault and the reading have their rows.
  long long faults = 0, readings = 0;
  store->session() << "SELECT count(*) FROM faults WHERE check_id = " + std::to_string(id) +
                          " AND kind = 'trial' AND bit = 10 AND level = 0",
      soci::into(faults);
  store->session() << "SELECT count(*) FROM input_readings WHERE check_id = " + std::to_string(id) +
                          " AND expected = 0",
      soci::into(readings);
  EXPECT_EQ(faults, 1);
  EXPECT_EQ(readings, 1);
}

// Each trend figure and its limit, put where the figures' table says the
// report holds them, come back in the card's history as that figure: the
// table, the store's reading of a report and its query agree.
TEST_P(StoreTest, TheTrendFiguresComeBackFromWhereTheTableReadsThem) {
  auto store = Open();
  check_report::Report report = check_report::ParseReport(MakeReport({.serial = "VX0001"}));
  // Each figure and limit a value of its own, so that no two can be taken
  // for each other.
  report.transfer->offset_codes = 1.25;
  report.transfer->gain_percent = 2.25;
  report.transfer->inl_codes = 3.25;
  report.transfer->dnl_codes = 4.25;
  report.transfer->noise_codes = 5.25;
  report.transfer->noise_limit_codes = 15.5;
  report.conversion_time->deviation_percent = 6.25;
  report.limits = {.offset_codes = 11.5,
                   .gain_percent = 12.5,
                   .inl_codes = 13.5,
                   .dnl_codes = 14.5,
                   .noise_codes = 99,
                   .conversion_time_percent = 16.5,
                   .bus_cycle_us = {}};
  WriteCheck(*store, RecordFromReport(check_report::ReportJson(report)));
  const auto history = CardChecks(*store, "VX0001");
  ASSERT_EQ(history.size(), 1u);
  std::vector<double> seen;
  for (const trend_figures::FigureSpec& f : trend_figures::Figures()) {
    ASSERT_TRUE(f.value(report) && f.limit(report)) << f.name;
    EXPECT_EQ(trend_figures::At(history[0].value, f.figure), f.value(report)) << f.name;
    EXPECT_EQ(trend_figures::At(history[0].limit, f.figure), f.limit(report)) << f.name;
    seen.push_back(*f.value(report));
    seen.push_back(*f.limit(report));
  }
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ(std::unique(seen.begin(), seen.end()), seen.end());
}

// Each check's band comes back as its report says the check applied its
// limits; a report that does not say (one of the first form, or written
// before reports said so) comes back with its limits as given, marked
// nominal.
TEST_P(StoreTest, EachChecksBandComesBackAsItsCheckAppliedIt) {
  auto store = Open();
  check_report::Report applied = testing::ReportOf({.started = "2026-03-01T10:00:00Z"});
  applied.transfer->noise_codes = 1.0;
  applied.transfer->noise_limit_codes = 1.5;
  applied.acceptance = check_report::Acceptance{.offset_codes = 3.75,
                                                .gain_percent = 0.45,
                                                .inl_codes = 2.55,
                                                .dnl_codes = 1.65,
                                                .noise_codes = 1.45,
                                                .conversion_time_percent = 19.5};
  WriteCheck(*store, RecordFromReport(check_report::ReportJson(applied)));
  for (const int format : {check_report::kFirstFormat, check_report::kFormat}) {
    check_report::Report plain = applied;
    plain.format = format;
    plain.acceptance.reset();
    plain.started =
        format == check_report::kFirstFormat ? "2026-03-02T10:00:00Z" : "2026-03-03T10:00:00Z";
    WriteCheck(*store, RecordFromReport(check_report::ReportJson(plain)));
  }
  const auto history = CardChecks(*store, "VX0001");
  ASSERT_EQ(history.size(), 3u);
  EXPECT_FALSE(history[0].acceptance_nominal);
  for (const trend_figures::FigureSpec& f : trend_figures::Figures()) {
    ASSERT_TRUE(f.acceptance(applied)) << f.name;
    EXPECT_EQ(trend_figures::At(history[0].acceptance, f.figure), f.acceptance(applied)) << f.name;
    for (size_t i : {1, 2}) {
      EXPECT_TRUE(history[i].acceptance_nominal) << i;
      EXPECT_EQ(trend_figures::At(history[i].acceptance, f.figure), f.limit(applied))
          << f.name << " " << i;
    }
  }
}

TEST_P(StoreTest, AReportWithoutFiguresStoresThemAsNull) {
  auto store = Open();
  const std::string bare =
      R"({"started": "2026-03-01T10:00:00Z", "station": "s", "verdict": "FAIL",
          "checks": [{"number": 1, "name": "card answers", "status": "FAIL"},
                     {"number": 4, "status": "SKIP"}], "future_field": [1, 2]})";
  const int64_t id = WriteCheck(*store, RecordFromReport(bare));
  const auto list = ListChecks(*store, {});
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].id, id);
  EXPECT_FALSE(list[0].serial);
  EXPECT_FALSE(list[0].address);
  long long nulls = 0;
  store->session() << "SELECT count(*) FROM check_items WHERE number = " +
                          std::to_string(check_report::kDacTransfer.number) +
                          " AND offset_codes IS NULL",
      soci::into(nulls);
  EXPECT_EQ(nulls, 1);
  const auto found = FindCheck(*store, RecordFromReport(bare));
  ASSERT_TRUE(found);
  EXPECT_EQ(found->id, id);
  EXPECT_TRUE(found->same_report);
}

// An export's first fetch sorts the whole store: however long that takes,
// the statement timeout that bounds a session's other statements does not
// cut it off (here a millisecond, against some 20,000 checks).
TEST(PostgresStoreTest, AnExportIsNotCutOffByTheStatementTimeout) {
  auto made = TestStore::Make(Engine::kPostgresql);
  if (!made) GTEST_SKIP() << "no PostgreSQL test server (VELTRIX_TEST_PG_DIR)";
  auto store = Store::Open(made->target(), Access::kWrite);
  made->RawSql(
      "INSERT INTO checks (started, started_us, station, program, serial, verdict, failing,"
      " report_json) SELECT 'x', (20000 - n) * 1000, 's', 'aiocheck', 'VX0001', 'PASS', '', '{}'"
      " FROM generate_series(1, 20000) AS n");
  store->session() << "SET statement_timeout = 1";
  long long rows = 0;
  ListFilter all;
  ExportChecks(*store, all, {}, [&](const ExportRow&) { ++rows; });
  EXPECT_EQ(rows, 20000);
}

TEST_P(StoreTest, HostileTextIsStoredAsItIs) {
  auto store = Open();
  for (const std::string text :
       {"'; --", "<b>&\"", "x\x1b[2J\x01", "Pr\u00fcfplatz", "'); DROP TABLE checks; --"}) {
    // A serial is the card's six bytes as aiocheck shows them.
    const std::string serial = platform::ShownBytes((text + "      ").substr(0, 6));
    ReportFacts facts{.station = text, .operator_name = text, .serial = serial};
    Write(*store, facts);
    const auto found = ListChecks(*store, {.serial = serial});
    ASSERT_EQ(found.size(), 1u) << text;
    EXPECT_EQ(found[0].station, text);
    EXPECT_EQ(found[0].operator_name, text);
    EXPECT_EQ(CardChecks(*store, serial).size(), 1u);
  }
  EXPECT_EQ(ListChecks(*store, {}).size(), 5u);
}

TEST_P(StoreTest, ANewerStoreIsRefusedAndLeftAsItIs) {
  Open().reset();
  made_->RawSql("UPDATE store_schema SET version = 7");
  try {
    Open();
    FAIL() << "opened";
  } catch (const StoreError& error) {
    EXPECT_STREQ(error.what(),
                 "has schema version 7, newer than version 3 that this program knows; it is left "
                 "unchanged (update the program)");
  }
  EXPECT_THROW(Open(Access::kRead), StoreError);
}

// A store as an older version of the programs left it, with a check in it.
void MakeOldStore(const TestStore& made, int version) {
  soci::session raw(made.target().engine == Engine::kSqlite ? *soci::factory_sqlite3()
                                                            : postgres_client::Factory(),
                    made.target().engine == Engine::kSqlite ? "db=" + made.target().location
                                                            : made.target().location);
  for (int step = 0; step < version; ++step) {
    for (const std::string& statement : MigrationStep(made.target().engine, step)) raw << statement;
  }
  // A check with an order, a customer and a note, not complete and with
  // two figures marginal (what its columns are filled from), and one in a
  // report of the first form, which claims nothing about either.
  check_report::Report report = testing::ReportOf({.started = "2025-01-01T00:00:00Z"});
  report.station = "old";
  report.order = "WO-17";
  report.customer = "ACME, plant 2";
  report.note = "=bench 'B'";
  report.complete = false;
  report.not_complete = {{3, "check 3 not run (--no-digital-loopback)"},
                         {5, "check 5 not judged against voltages (no --expect)"}};
  report.marginal = {{4, "noise", 1.49, 0.05, 1.5}, {4, "offset", 3.9, 0.2, 4.0}};
  std::string json = check_report::ReportJson(report);
  std::string started = "2025-01-01T00:00:00.000Z";
  long long started_us = 1735689600000000;
  const auto insert = [&] {
    raw << "INSERT INTO checks (started, started_us, station, program, serial, verdict, failing,"
           " report_json) VALUES (:started, :started_us, 'old', 'aiocheck-sim', 'VX0001', 'PASS',"
           " '', :json)",
        soci::use(started), soci::use(started_us), soci::use(json);
  };
  insert();
  report = testing::ReportOf({.started = "2025-01-02T00:00:00Z"});
  report.format = check_report::kFirstFormat;
  report.station = "old";
  json = check_report::ReportJson(report);
  started = "2025-01-02T00:00:00.000Z";
  started_us += 86400000000;
  insert();
  // Their figures and limits as given, as those versions kept them.
  for (const int check : {1, 2}) {
    raw << "INSERT INTO check_items (check_id, seq, number, offset_codes, offset_limit,"
           " gain_limit, inl_limit, dnl_limit) VALUES (" +
               std::to_string(check) + ", 0, 4, 0.5, 4, 0.5, 2, 1)";
    raw << "INSERT INTO check_items (check_id, seq, number, deviation_percent,"
           " time_limit_percent) VALUES (" +
               std::to_string(check) + ", 1, 6, 1, 20)";
  }
}

long long Number(Store& store, const std::string& query) {
  long long n = 0;
  store.session() << query, soci::into(n);
  return n;
}

// Stores of versions 1 and 2 are left at their version by every program
// (the fleet's older programs still write to them), take new checks in the
// columns they have, and are migrated by their owner alone, once: a second
// migration that waited for the first finds the work done.
TEST_P(StoreTest, AnOlderStoreIsWrittenAtItsVersionUntilMigrated) {
  for (const int old_version : {1, 2}) {
    SCOPED_TRACE(old_version);
    auto made = TestStore::Make(GetParam());
    MakeOldStore(*made, old_version);
    auto store = Store::Open(made->target(), Access::kWrite);
    EXPECT_EQ(store->version(), old_version);
    // An ambiguous fault's explanations and the noise limit, which only
    // version 2 has columns for.
    check_report::Report report = testing::ReportOf({});
    report.transfer->candidates = {{{{"dac_output", 0, 1}}, 0.0}, {{{"trial", 0, 0}}, 0.5}};
    report.transfer->noise_limit_codes = 1.5;
    // The band its check applied, which the store has no columns for yet:
    // the migration takes it from the report.
    report.acceptance = check_report::Acceptance{.offset_codes = 3.5,
                                                 .gain_percent = 0.25,
                                                 .inl_codes = 2.75,
                                                 .dnl_codes = 1.75,
                                                 .noise_codes = 1.25,
                                                 .conversion_time_percent = 18.0};
    const CheckRecord record = RecordFromReport(check_report::ReportJson(report));
    const int64_t id = WriteCheck(*store, record);
    EXPECT_EQ(Number(*store, "SELECT max(version) FROM store_schema"), old_version);
    ASSERT_EQ(ListChecks(*store, {}).size(), 3u);
    // Their terms have no columns yet.
    for (const CheckSummary& c : ListChecks(*store, {})) {
      EXPECT_FALSE(c.terms.customer || c.terms.complete || c.terms.marginal);
    }
    const auto found = FindCheck(*store, record);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->id, id);
    // The owner migrates; a migration opened before it finishes after it.
    auto stale = Store::Open(made->target(), Access::kWrite);
    EXPECT_EQ(store->Migrate(), old_version);
    EXPECT_EQ(stale->Migrate(), kSchemaVersion);
    auto migrated = Store::Open(made->target(), Access::kRead);
    EXPECT_EQ(migrated->version(), kSchemaVersion);
    EXPECT_EQ(Number(*migrated, "SELECT count(DISTINCT check_uuid) FROM checks"), 3);
    EXPECT_EQ(Number(*migrated, "SELECT min(simulated) FROM checks WHERE station = 'old'"), 1);
    // The terms from the stored reports, in their columns; none where the
    // report is of the first form.
    ListFilter old_ones{.station = "old"};
    const auto terms = ListChecks(*migrated, old_ones);  // newest first
    ASSERT_EQ(terms.size(), 2u);
    const CheckTerms& given = terms[1].terms;
    EXPECT_EQ(given.order, "WO-17");
    EXPECT_EQ(given.customer, "ACME, plant 2");
    EXPECT_EQ(given.note, "=bench 'B'");
    EXPECT_EQ(given.complete, false);
    EXPECT_EQ(given.not_complete,
              "check 3 not run (--no-digital-loopback); check 5 not judged against voltages (no "
              "--expect)");
    EXPECT_EQ(given.marginal, 2);
    const CheckTerms& first_form = terms[0].terms;
    EXPECT_FALSE(first_form.order || first_form.customer || first_form.note ||
                 first_form.complete || first_form.not_complete || first_form.marginal);
    EXPECT_FALSE(terms[1].redacted_by || terms[1].redacted_us);
    // The old checks' bands are their limits as given, marked so; the
    // newer one's is its report's.
    const auto history = CardChecks(*migrated, "VX0001", std::nullopt);
    ASSERT_EQ(history.size(), 3u);
    for (const HistoryRow& row : history) {
      SCOPED_TRACE(row.id);
      const bool old = row.id != id;
      EXPECT_EQ(row.acceptance_nominal, old);
      if (old) {
        EXPECT_EQ(trend_figures::At(row.acceptance, trend_figures::Figure::kOffset), 4);
      }
      for (const trend_figures::FigureSpec& f : trend_figures::Figures()) {
        EXPECT_EQ(trend_figures::At(row.acceptance, f.figure),
                  old ? trend_figures::At(row.limit, f.figure) : f.acceptance(report))
            << f.name;
      }
    }
    // The ids are those the reports derive or carry: found again by them.
    const auto again = FindCheck(*migrated, record);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->id, id);
    EXPECT_TRUE(again->same_report);
    EXPECT_EQ(CheckNumber(*migrated, record.check_id), id);
    // The same report again is the same check, which the store holds once.
    EXPECT_THROW(WriteCheck(*migrated, RecordFromReport(check_report::ReportJson(report))),
                 StoreError);
    report.check_id = NewCheckId();
    report.order = "WO-18";
    report.marginal = {{6, "conversion time", 39.0, 0.1, 40.0}};
    const int64_t newer = WriteCheck(*migrated, RecordFromReport(check_report::ReportJson(report)));
    // A new check writes its terms; its report is complete.
    const CheckSummary written = ListChecks(*migrated, {})[0];
    ASSERT_EQ(written.id, newer);
    EXPECT_EQ(written.terms.order, "WO-18");
    EXPECT_FALSE(written.terms.customer || written.terms.not_complete);
    EXPECT_EQ(written.terms.complete, true);
    EXPECT_EQ(written.terms.marginal, 1);
    const std::string of_newer = " AND check_id = " + std::to_string(newer);
    EXPECT_EQ(
        Number(*migrated, "SELECT count(*) FROM faults WHERE candidate IS NOT NULL" + of_newer), 2);
    EXPECT_EQ(
        Number(*migrated, "SELECT count(*) FROM check_items WHERE noise_limit = 1.5" + of_newer),
        1);
  }
}

// The migration reads the stored reports a page at a time (a client keeps
// a whole result in memory): every row of a store of several pages gets
// its own id and its terms, none twice and none left out.
TEST_P(StoreTest, TheMigrationFillsEveryRowOfAStoreOfManyPages) {
  auto made = TestStore::Make(GetParam());
  MakeOldStore(*made, 2);
  constexpr int kRows = 600;
  {
    soci::session raw(made->target().engine == Engine::kSqlite ? *soci::factory_sqlite3()
                                                               : postgres_client::Factory(),
                      made->target().engine == Engine::kSqlite ? "db=" + made->target().location
                                                               : made->target().location);
    soci::transaction rows(raw);
    check_report::Report report = testing::ReportOf({.started = "2026-03-01T00:00:00Z"});
    report.station = "many";
    std::string json;
    long long started_us = 1772323200000000;
    soci::statement insert =
        (raw.prepare << "INSERT INTO checks (started, started_us, station, serial, verdict,"
                        " failing, report_json) VALUES ('2026-03-01', :started_us, 'many',"
                        " 'VX0002', 'PASS', '', :json)",
         soci::use(started_us), soci::use(json));
    for (int row = 0; row < kRows; ++row) {
      report.order = "WO-" + std::to_string(row);
      // The statement reads it, bound by reference.
      // cppcheck-suppress unreadVariable
      json = check_report::ReportJson(report);
      ++started_us;
      insert.execute(true);
    }
    rows.commit();
  }
  auto store = Store::Open(made->target(), Access::kWrite);
  EXPECT_EQ(store->Migrate(), 2);
  EXPECT_EQ(Number(*store, "SELECT count(DISTINCT check_uuid) FROM checks"), kRows + 2);
  EXPECT_EQ(Number(*store, "SELECT count(*) FROM checks WHERE check_uuid IS NULL"), 0);
  EXPECT_EQ(Number(*store, "SELECT count(DISTINCT work_order) FROM checks WHERE station = 'many'"),
            kRows);
}

using check_report::testdata::kWrittenReports;
using check_report::testdata::WrittenReport;
const auto WrittenReportText = check_report::testdata::ReadWrittenReport;

std::string StoredColumn(Store& store, int64_t id) {
  std::string json;
  long long key = id;
  store.session() << "SELECT report_json FROM checks WHERE id = :id", soci::use(key),
      soci::into(json);
  return json;
}

// The bytes the store gives back for a check: to show and report, to
// export --json, and to import's comparison of a report with the stored.
void ExpectReportBack(Store& store, int64_t id, const std::string& text, const char* what) {
  const auto loaded = LoadReport(store, id);
  ASSERT_TRUE(loaded) << what;
  EXPECT_EQ(loaded->json, text) << what;
  std::vector<std::string> exported;
  ListFilter all;
  ExportChecks(store, all, {.reports = true}, [&](const ExportRow& row) {
    if (row.check.id == id) exported.push_back(row.report_json);
  });
  ASSERT_EQ(exported.size(), 1u) << what;
  EXPECT_EQ(exported[0], text) << what;
  const auto found = FindCheck(store, RecordFromReport(text));
  ASSERT_TRUE(found) << what;
  EXPECT_EQ(found->id, id) << what;
  EXPECT_TRUE(found->same_report) << what;
}

// A store keeps each report in its compact form and gives back the bytes
// aiocheck wrote, to every reader.
TEST_P(StoreTest, AReportIsKeptCompactAndComesBackByteForByte) {
  auto store = Open();
  for (const WrittenReport& w : kWrittenReports) {
    const std::string text = WrittenReportText(w.file);
    ASSERT_FALSE(text.empty()) << w.file;
    const int64_t id = WriteCheck(*store, RecordFromReport(text));
    const std::string stored = StoredColumn(*store, id);
    EXPECT_EQ(check_report::IsPackedReport(stored), w.has_sweep) << w.file;
    EXPECT_LT(stored.size(), w.has_sweep ? text.size() / 2 : text.size() + 1) << w.file;
    ExpectReportBack(*store, id, text, w.file);
  }
}

// A healthy check's whole row in the checks table, as the engine keeps it
// (SQLite: the record's payload; PostgreSQL: the row's size), at most 10 kB.
TEST_P(StoreTest, AHealthyChecksRowIsAtMostTenKilobytes) {
  auto store = Open();
  const int64_t id =
      WriteCheck(*store, RecordFromReport(WrittenReportText("format2-healthy.json")));
  const std::string size =
      GetParam() == Engine::kSqlite
          ? "SELECT sum(payload) FROM dbstat WHERE name = 'checks'"
          : "SELECT pg_column_size(c.*) FROM checks c WHERE id = " + std::to_string(id);
  const long long bytes = Number(*store, size);
  EXPECT_GT(bytes, 2000);
  EXPECT_LE(bytes, 10000);
}

// Rows of a store before its migration keep their reports as they are (the
// older programs read them so), and so they stay after it; every row reads
// back the same, and the checks written after the migration are compact.
TEST_P(StoreTest, RowsWrittenBeforeTheMigrationKeepTheirReportsAsTheyAre) {
  auto made = TestStore::Make(GetParam());
  MakeOldStore(*made, 2);
  const std::string old_text = WrittenReportText("format1-dac-bit-stuck.json");
  const std::string new_text = WrittenReportText("format2-healthy.json");
  int64_t old_id = 0;
  {
    auto store = Store::Open(made->target(), Access::kWrite);
    old_id = WriteCheck(*store, RecordFromReport(old_text));
    EXPECT_EQ(StoredColumn(*store, old_id), old_text);
    ExpectReportBack(*store, old_id, old_text, "before the migration");
    EXPECT_EQ(store->Migrate(), 2);
  }
  auto store = Store::Open(made->target(), Access::kWrite);
  EXPECT_EQ(StoredColumn(*store, old_id), old_text);
  ExpectReportBack(*store, old_id, old_text, "after the migration");
  const int64_t new_id = WriteCheck(*store, RecordFromReport(new_text));
  EXPECT_TRUE(check_report::IsPackedReport(StoredColumn(*store, new_id)));
  ExpectReportBack(*store, new_id, new_text, "written after the migration");
}

// An older store has no column of ids: a report is still recognised by its
// id among the card's checks (and the station's at its start), so a forged
// report that took a genuine check's id under another station and start
// makes the genuine one a conflict, not a second check of that id; a stored
// report that breaks today's limits hides nothing. The migration then gives
// every row an id of its own, even where two rows claim one id and a third
// already holds the id a copy would be given.
TEST_P(StoreTest, AnOlderStoreRecognisesAnIdAndItsMigrationResolvesEveryDuplicate) {
  const auto capitals = [](std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
  };
  for (const int old_version : {1, 2}) {
    SCOPED_TRACE(old_version);
    auto made = TestStore::Make(GetParam());
    MakeOldStore(*made, old_version);
    auto store = Store::Open(made->target(), Access::kWrite);
    const std::string id = NewCheckId();
    check_report::Report squatter =
        testing::ReportOf({.started = "2026-02-01T08:00:00.000Z", .serial = "VX0002"});
    squatter.check_id = DerivedCheckId("{\"copy_of\": \"" + id + "\", \"row\": 6}");
    ASSERT_EQ(WriteCheck(*store, RecordFromReport(check_report::ReportJson(squatter))), 3);
    check_report::Report forged =
        testing::ReportOf({.started = "2026-03-01T08:00:00.000Z", .station = "elsewhere"});
    forged.check_id = id;
    ASSERT_EQ(WriteCheck(*store, RecordFromReport(check_report::ReportJson(forged))), 4);
    check_report::Report long_named = testing::ReportOf({.started = "2026-03-01T09:00:00.000Z"});
    long_named.station = std::string(300, 's');
    made->RawSql(
        "INSERT INTO checks (started, started_us, station, program, serial, verdict, failing,"
        " report_json) VALUES ('2026-03-01T09:00:00.000Z', 1772355600000000, '" +
        long_named.station + "', 'aiocheck', 'VX0001', 'PASS', '', '" +
        check_report::ReportJson(long_named) + "')");
    check_report::Report genuine =
        testing::ReportOf({.started = "2026-03-02T08:00:00.000Z", .pass = false});
    genuine.check_id = id;
    const CheckRecord record = RecordFromReport(check_report::ReportJson(genuine));
    for (const std::string& as_given : {id, capitals(id)}) {
      genuine.check_id = as_given;
      const auto found = FindCheck(*store, RecordFromReport(check_report::ReportJson(genuine)));
      ASSERT_TRUE(found) << as_given;
      EXPECT_EQ(found->id, 4);
      EXPECT_FALSE(found->same_report);
    }
    // An older program stores the genuine check all the same; the migration
    // leaves the id with the row that claimed it first.
    ASSERT_EQ(WriteCheck(*store, record), 6);
    EXPECT_EQ(store->Migrate(), old_version);
    auto migrated = Store::Open(made->target(), Access::kRead);
    EXPECT_EQ(Number(*migrated, "SELECT count(DISTINCT check_uuid) FROM checks"), 6);
    EXPECT_EQ(CheckNumber(*migrated, id), 4);
    EXPECT_EQ(CheckNumber(*migrated, *squatter.check_id), 3);
    // And by its id in capitals the genuine report is the conflict it is.
    genuine.check_id = capitals(id);
    const auto found = FindCheck(*migrated, RecordFromReport(check_report::ReportJson(genuine)));
    ASSERT_TRUE(found);
    EXPECT_EQ(found->id, 4);
    EXPECT_FALSE(found->same_report);
  }
}

TEST_P(StoreTest, AFailedMigrationChangesNothing) {
  // A table of that name that is not ours: the migration fails at it and
  // nothing of the schema stays.
  made_->RawSql("CREATE TABLE input_readings (x INTEGER)");
  if (GetParam() == Engine::kSqlite) {
    EXPECT_THROW(Open(), StoreError);  // a file with foreign tables is not a store
    return;
  }
  // The tables made before the clash must be rolled back with it; one left over would make the
  // next open fail on a name already taken.
  EXPECT_THROW(Open(), StoreError);
  made_->RawSql("DROP TABLE input_readings");
  // Nothing was left behind: a second open migrates from scratch.
  auto store = Open();
  // Id 1 shows that the numbering starts afresh.
  EXPECT_EQ(Write(*store, {}), 1);
}

// What a session is set to: on PostgreSQL a statement timeout unless the
// target sets its own; on SQLite every commit on the disk before a run says
// it was recorded, and a write transaction that holds the write lock from
// its start, so it waits for another writer instead of failing half-way.
TEST_P(StoreTest, ASessionWaitsBoundedAndCommitsDurably) {
  auto store = Open();
  if (GetParam() == Engine::kPostgresql) {
    std::string timeout;
    store->session() << "SHOW statement_timeout", soci::into(timeout);
    EXPECT_EQ(timeout, "5s");
    Target own = made_->target();
    own.location += "&options=-c%20statement_timeout%3D1500";
    auto with_own = Store::Open(own, Access::kWrite);
    with_own->session() << "SHOW statement_timeout", soci::into(timeout);
    EXPECT_EQ(timeout, "1500ms");
    return;
  }
  int synchronous = 0;
  store->session() << "PRAGMA synchronous", soci::into(synchronous);
  EXPECT_EQ(synchronous, 2);  // FULL
  soci::session other(*soci::factory_sqlite3(), "db=" + made_->target().location + " timeout=0");
  store->BeginWrite();
  EXPECT_THROW(other << "BEGIN IMMEDIATE", soci::soci_error);
  store->Commit();
  other << "BEGIN IMMEDIATE";
  other << "ROLLBACK";
}

TEST_P(StoreTest, ACardsEarlierChecksAndItsDrift) {
  auto store = Open();
  std::vector<int64_t> ids;
  // A FAIL, then four passes whose INL grows from 0.2 to 1.4 (limit 2).
  ids.push_back(Write(*store, {.started = "2026-01-01T00:00:00Z", .pass = false, .inl = 3}));
  for (int i = 0; i < 4; ++i) {
    const std::string started = "2026-01-0" + std::to_string(i + 2) + "T00:00:00Z";
    ids.push_back(Write(*store, {.started = started, .inl = 0.2 + 0.4 * i}));
  }
  const CardHistory all = LoadCardHistory(*store, "VX0001", std::nullopt);
  ASSERT_EQ(all.earlier.size(), 5u);
  EXPECT_EQ(all.earlier[0].id, ids[4]);
  EXPECT_EQ(all.earlier[4].verdict, "FAIL");
  ASSERT_EQ(all.drift.size(), 1u);
  EXPECT_EQ(all.drift[0].figure, "INL");
  EXPECT_NEAR(all.drift[0].change, 1.2, 1e-9);
  // Up to the third pass: two checks since the FAIL, too few to judge.
  const CardHistory third = LoadCardHistory(*store, "VX0001", ids[2]);
  EXPECT_EQ(third.earlier.size(), 2u);
  EXPECT_EQ(third.earlier_count, 2u);
  EXPECT_TRUE(third.drift.empty());
  // Five at most, the newest; the rest counted.
  for (int i = 0; i < 12; ++i)
    ids.push_back(Write(*store, {.started = "2026-02-" + std::to_string(10 + i) + "T00:00:00Z"}));
  const CardHistory many = LoadCardHistory(*store, "VX0001", std::nullopt);
  ASSERT_EQ(many.earlier.size(), 5u);
  EXPECT_EQ(many.earlier[0].id, ids.back());
  EXPECT_EQ(many.earlier_count, 17u);
  // Up to a check, that check is neither shown nor counted.
  EXPECT_EQ(LoadCardHistory(*store, "VX0001", ids.back()).earlier_count, 16u);
}

// The lambda names the runs by engine; without it they would end in /0 and /1.
INSTANTIATE_TEST_SUITE_P(Engines, StoreTest,
                         ::testing::Values(Engine::kSqlite, Engine::kPostgresql),
                         [](const auto& param_info) {
                           return param_info.param == Engine::kSqlite ? "sqlite" : "postgresql";
                         });

// A store that fills up in the middle of a check: the check is absent and
// the store still whole.
TEST(SqliteStoreTest, AFullStoreKeepsNoHalfCheck) {
  // For SQLite, Make either returns a store or throws, so the optional is used here without a
  // test.
  auto made = TestStore::Make(Engine::kSqlite);
  auto store = Store::Open(made->target(), Access::kWrite);
  WriteCheck(*store, RecordFromReport(MakeReport({})));
  long long pages = 0;
  // Capping the file at its present size makes SQLite report a full database as soon as it has to
  // grow. The cap belongs to this connection and is not saved in the file, so the failing write
  // must go through the same store.
  store->session() << "PRAGMA page_count", soci::into(pages);
  store->session() << "PRAGMA max_page_count = " + std::to_string(pages);
  // A report too big for the pages left.
  std::string big = MakeReport({.started = "2026-04-01T00:00:00Z"});
  // The report ends in "}" and a newline, so size() - 2 is just before the closing brace and the
  // text stays valid JSON. 20000 bytes need several pages at the usual 4096 bytes a page.
  big.insert(big.size() - 2, ", \"padding\": \"" + std::string(20000, 'x') + "\"");
  EXPECT_THROW(WriteCheck(*store, RecordFromReport(big)), StoreError);
  EXPECT_EQ(ListChecks(*store, {}).size(), 1u);
  long long items = 0;
  store->session() << "SELECT count(*) FROM check_items", soci::into(items);
  // The three items of the first check (1, 4 and 6); any more would be left from the failed one.
  EXPECT_EQ(items, 3);
  std::string integrity;
  store->session() << "PRAGMA integrity_check", soci::into(integrity);
  EXPECT_EQ(integrity, "ok");
}

TEST(SqliteStoreTest, AMissingStoreIsCreatedOnlyForWriting) {
  auto made = TestStore::Make(Engine::kSqlite);
  EXPECT_THROW(Store::Open(made->target(), Access::kRead), StoreError);
  Store::Open(made->target(), Access::kWrite);
  EXPECT_EQ(
      std::filesystem::status(made->target().location).permissions() & std::filesystem::perms::all,
      std::filesystem::perms(0660));
  EXPECT_NO_THROW(Store::Open(made->target(), Access::kRead));
  // A folder where the file should be.
  for (const Access access : {Access::kRead, Access::kWrite}) {
    try {
      Store::Open({Engine::kSqlite, made->folder(), made->folder()}, access);
      ADD_FAILURE() << "a folder opened";
    } catch (const StoreError& error) {
      EXPECT_STREQ(error.what(), "is not a file");
    }
  }
  const Target nowhere{Engine::kSqlite, made->folder() + "/no/such.sqlite", ""};
  try {
    Store::Open(nowhere, Access::kWrite);
    FAIL() << "opened";
  } catch (const StoreError& error) {
    EXPECT_STREQ(error.what(), "cannot be created: its folder does not exist");
  }
}

// Runs that create a store together: the first one's switch to the
// write-ahead log meets another run's write lock, and waits for it as any
// write does instead of giving up at once ("database is locked").
TEST(SqliteStoreTest, ANewStoreWaitsForAnotherRunCreatingItToo) {
  auto made = TestStore::Make(Engine::kSqlite);
  std::fclose(std::fopen(made->target().location.c_str(), "w"));  // empty, as the package leaves it
  soci::session holder(*soci::factory_sqlite3(), "db=" + made->target().location);
  holder << "BEGIN IMMEDIATE";
  std::thread release([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    holder << "ROLLBACK";
  });
  std::unique_ptr<Store> store;
  EXPECT_NO_THROW(store = Store::Open(made->target(), Access::kWrite));
  release.join();
  ASSERT_TRUE(store);
  EXPECT_EQ(WriteCheck(*store, RecordFromReport(MakeReport({}))), 1);
  std::string mode;
  store->session() << "PRAGMA journal_mode", soci::into(mode);
  EXPECT_EQ(mode, "wal");
}

TEST(SqliteStoreTest, AFileThatIsNoStoreIsLeftAsItIs) {
  auto made = TestStore::Make(Engine::kSqlite);
  struct Case {
    const char* name;
    std::string content;  // written raw, or SQL when starting with "sql:"
    const char* reason;
  };
  const Case cases[] = {
      {"text", "not a database at all\n", "cannot be used: file is not a database"},
      {"other database", "sql:CREATE TABLE t (a); INSERT INTO t VALUES (1);",
       "is a database but not a VELTRIX records store"},
  };
  for (const Case& c : cases) {
    const std::string path = made->folder() + "/" + c.name;
    if (std::string(c.content).rfind("sql:", 0) == 0) {
      // Path and SQL stand in single quotes for the shell, so neither may contain one; the path
      // needs them for the blank in "other database".
      const std::string command = "sqlite3 '" + path + "' '" + c.content.substr(4) + "'";
      ASSERT_EQ(std::system(command.c_str()), 0);
    } else {
      FILE* f = std::fopen(path.c_str(), "w");
      std::fputs(c.content.c_str(), f);
      std::fclose(f);
    }
    const auto before = std::filesystem::file_size(path);
    // The time of change catches a rewrite that leaves the size the same.
    const auto modified = std::filesystem::last_write_time(path);
    try {
      Store::Open({Engine::kSqlite, path, path}, Access::kWrite);
      ADD_FAILURE() << c.name << " opened";
    } catch (const StoreError& error) {
      EXPECT_STREQ(error.what(), c.reason) << c.name;
    }
    EXPECT_EQ(std::filesystem::file_size(path), before) << c.name;
    EXPECT_EQ(std::filesystem::last_write_time(path), modified) << c.name;
    // SQLite puts a -wal file beside a database in WAL mode, so one found here would mean that the
    // refused file had been switched to it.
    EXPECT_FALSE(std::filesystem::exists(path + "-wal")) << c.name;
  }
}

}  // namespace
}  // namespace records
