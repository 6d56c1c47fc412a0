#include "records/test_stores.h"

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "check_report/check_numbers.h"
#include "check_report/report_json.h"

namespace records::testing {
namespace {

std::string Quoted(const std::string& text) {
  std::string quoted = "'";
  for (const char c : text) {
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

void Shell(const std::string& command) {
  if (std::system(command.c_str()) != 0) throw std::runtime_error("failed: " + command);
}

std::string Psql(const std::string& folder) {
  return "/usr/lib/postgresql/15/bin/psql -X -q -v ON_ERROR_STOP=1 -h " + Quoted(folder) +
         " -U veltrix_test ";
}

}  // namespace

std::optional<TestStore> TestStore::Make(Engine engine) {
  static std::atomic<int> counter{0};
  const std::string unique = std::to_string(getpid()) + "_" + std::to_string(counter++);
  TestStore store;
  if (engine == Engine::kSqlite) {
    std::string pattern = (std::filesystem::temp_directory_path() / "records-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp");
    store.folder_ = pattern;
    store.target_ = {Engine::kSqlite, pattern + "/records.sqlite", pattern + "/records.sqlite"};
    return store;
  }
  const char* server_dir = std::getenv("VELTRIX_TEST_PG_DIR");
  if (server_dir == nullptr ||
      !std::filesystem::exists(std::string(server_dir) + "/.s.PGSQL.5432")) {
    return std::nullopt;
  }
  store.folder_ = server_dir;
  store.database_ = "records_" + unique;
  Shell(Psql(server_dir) + "-d postgres -c " + Quoted("CREATE DATABASE " + store.database_));
  const std::string uri =
      "postgresql://veltrix_test@/" + store.database_ + "?host=" + store.folder_;
  store.target_ = {Engine::kPostgresql, uri, uri};
  return store;
}

TestStore::TestStore(TestStore&& other) noexcept
    : target_(std::move(other.target_)),
      folder_(std::move(other.folder_)),
      database_(std::move(other.database_)) {
  other.folder_.clear();
  other.database_.clear();
}

TestStore::~TestStore() {
  if (folder_.empty()) return;
  if (target_.engine == Engine::kSqlite) {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  } else if (!database_.empty()) {
    const std::string drop = Psql(folder_) + "-d postgres -c " +
                             Quoted("DROP DATABASE IF EXISTS " + database_ + " WITH (FORCE)") +
                             " >/dev/null 2>&1";
    [[maybe_unused]] const int status = std::system(drop.c_str());
  }
}

void TestStore::RawSql(const std::string& sql) const {
  if (target_.engine == Engine::kSqlite) {
    Shell("sqlite3 " + Quoted(target_.location) + " " + Quoted(sql) + " >/dev/null");
  } else {
    Shell(Psql(folder_) + "-d " + database_ + " -c " + Quoted(sql) + " >/dev/null");
  }
}

check_report::Report ReportOf(const ReportFacts& s) {
  namespace cr = check_report;
  const std::string status(s.pass ? cr::kPass : cr::kFail);
  cr::Report report;
  report.program = "aiocheck";  // a real card's check
  report.version = "1.0.0";
  report.started = s.started;
  report.ended = s.started;
  report.station = s.station;
  report.operator_name = s.operator_name;
  report.address = 0x200;
  report.range = "unipolar";
  report.verdict = status;
  report.checks = {
      {cr::kCardAnswers.number, std::string(cr::kCardAnswers.name), "PASS", "ok"},
      {cr::kDacTransfer.number, std::string(cr::kDacTransfer.name), status, "figures"},
      {cr::kConversionTime.number, std::string(cr::kConversionTime.name), "PASS", "39 us"}};
  cr::Transfer& transfer = report.transfer.emplace();
  transfer.offset_codes = s.offset;
  transfer.gain_percent = s.gain;
  transfer.inl_codes = s.inl;
  transfer.dnl_codes = s.dnl;
  transfer.missing_codes = 0;
  transfer.non_monotonic = 0;
  transfer.stuck_bits = {{"trial", 10, 0}};
  cr::ConversionTime& timing = report.conversion_time.emplace();
  timing.microseconds = 39.0 * (1 + s.deviation / 100);
  timing.deviation_percent = s.deviation;
  report.limits.offset_codes = s.offset_limit;
  report.limits.gain_percent = s.gain_limit;
  report.limits.inl_codes = s.inl_limit;
  report.limits.dnl_codes = s.dnl_limit;
  report.limits.conversion_time_percent = s.time_limit;
  cr::Inputs& inputs = report.inputs.emplace();
  inputs.readings = {{1, 0.001, 1.0, false, 0.0, std::nullopt, std::nullopt}};
  report.text_report = "VELTRIX card check\nverdict: " + status + "\n";
  if (s.serial) {
    report.memory.emplace();
    report.memory->serial = *s.serial;
    report.memory->stored_address = 0x200;
  }
  return report;
}

std::string MakeReport(const ReportFacts& s) {
  return check_report::ReportJson(ReportOf(s));
}

}  // namespace records::testing
