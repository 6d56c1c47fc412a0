#include "records/test_stores.h"

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <stdexcept>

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

std::string MakeReport(const ReportFacts& s) {
  using nlohmann::json;
  const char* status = s.pass ? "PASS" : "FAIL";
  json report = {
      {"program", "aiocheck-sim"},
      {"version", "1.0.0"},
      {"started", s.started},
      {"ended", s.started},
      {"station", s.station},
      {"operator", s.operator_name},
      {"address", 0x200},
      {"range", "unipolar"},
      {"verdict", status},
      {"checks",
       {{{"number", 1}, {"name", "card answers"}, {"status", "PASS"}, {"evidence", "ok"}},
        {{"number", 4}, {"name", "D/A transfer"}, {"status", status}, {"evidence", "figures"}},
        {{"number", 6}, {"name", "conversion time"}, {"status", "PASS"}, {"evidence", "39 us"}}}},
      {"transfer",
       {{"offset_codes", s.offset},
        {"gain_percent", s.gain},
        {"inl_codes", s.inl},
        {"dnl_codes", s.dnl},
        {"missing_codes", 0},
        {"non_monotonic", 0},
        {"stuck_bits", json::array({{{"kind", "trial"}, {"bit", 10}, {"level", 0}}})}}},
      {"conversion_time",
       {{"microseconds", 39.0 * (1 + s.deviation / 100)}, {"deviation_percent", s.deviation}}},
      {"limits",
       {{"offset_codes", s.offset_limit},
        {"gain_percent", s.gain_limit},
        {"inl_codes", s.inl_limit},
        {"dnl_codes", s.dnl_limit},
        {"conversion_time_percent", s.time_limit}}},
      {"inputs",
       {{"readings", {{{"input", 1}, {"volts", 0.001}, {"expected", 0.0}, {"code", 1.0}}}},
        {"faults", json::array()}}},
      {"text_report", std::string("VELTRIX card check\nverdict: ") + status + "\n"}};
  if (s.serial) report["memory"] = {{"serial", *s.serial}, {"stored_address", 0x200}};
  return report.dump(2) + "\n";
}

}  // namespace records::testing
