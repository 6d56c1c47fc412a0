// Test support: a fresh store on each engine (an SQLite file in a folder of
// its own; a database of its own on the suite's throwaway PostgreSQL
// server, whose socket folder VELTRIX_TEST_PG_DIR names) and reports to put
// in it.
#pragma once

#include <optional>
#include <string>

#include "check_report/report.h"
#include "records/target.h"

namespace records::testing {

// A store that goes with the object: the SQLite folder removed, the
// PostgreSQL database dropped.
class TestStore {
 public:
  // nullopt from Make when the engine is not at hand (no server started).
  static std::optional<TestStore> Make(Engine engine);
  TestStore(TestStore&& other) noexcept;
  ~TestStore();
  const Target& target() const { return target_; }
  // The server's socket folder (PostgreSQL) or the store's folder (SQLite).
  const std::string& folder() const { return folder_; }
  // An SQL command on the store, outside the library (psql or sqlite3).
  void RawSql(const std::string& sql) const;

 private:
  TestStore() = default;
  Target target_;
  std::string folder_, database_;
};

struct ReportFacts {
  std::string started = "2026-03-01T10:00:00.000Z";
  std::string station = "bench-1";
  std::string operator_name = "tech";
  std::optional<std::string> serial = "VX0001";
  bool pass = true;
  double offset = 0.5, gain = 0.05, inl = 0.4, dnl = 0.2, deviation = 1.0;
  double offset_limit = 4, gain_limit = 0.5, inl_limit = 2, dnl_limit = 1, time_limit = 20;
};

// A report as aiocheck writes it, with those figures, and its JSON form.
check_report::Report ReportOf(const ReportFacts& facts);
std::string MakeReport(const ReportFacts& facts);

}  // namespace records::testing
