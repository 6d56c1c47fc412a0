#include "records/schema.h"

namespace records {
namespace {

// Substitutes ID (the generated key) and REAL in a statement.
std::string ForEngine(Engine engine, std::string text) {
  struct Word {
    const char* word;
    const char* sqlite_form;
    const char* postgres_form;
  };
  static constexpr Word kWords[] = {
      {"@ID@", "INTEGER PRIMARY KEY AUTOINCREMENT", "BIGSERIAL PRIMARY KEY"},
      {"@REAL@", "REAL", "DOUBLE PRECISION"}};
  for (const Word& w : kWords) {
    const std::string word = w.word;
    const std::string form = engine == Engine::kSqlite ? w.sqlite_form : w.postgres_form;
    for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at)) {
      text.replace(at, word.size(), form);
    }
  }
  return text;
}

// Version 1: one row a check, its items with their figures and limits, its
// inputs' readings and its named faults, with the whole report.
// Each statement is one literal over several lines, so the joined literals
// are meant.
// NOLINTBEGIN(bugprone-suspicious-missing-comma)
const std::vector<std::string> kVersion1 = {
    "CREATE TABLE store_schema (version INTEGER NOT NULL)",
    "CREATE TABLE checks ("
    " id @ID@,"
    " started TEXT NOT NULL, started_us BIGINT NOT NULL, ended TEXT,"
    " station TEXT NOT NULL, operator TEXT, program TEXT, version TEXT,"
    " address INTEGER, range_name TEXT, serial TEXT, stored_address INTEGER,"
    " verdict TEXT NOT NULL, failing TEXT NOT NULL,"
    " report_json TEXT NOT NULL, report_text TEXT)",
    "CREATE TABLE check_items ("
    " check_id BIGINT NOT NULL REFERENCES checks (id), seq INTEGER NOT NULL,"
    " number INTEGER NOT NULL, name TEXT, status TEXT, evidence TEXT,"
    " offset_codes @REAL@, gain_percent @REAL@, inl_codes @REAL@, dnl_codes @REAL@,"
    " noise_codes @REAL@, missing_codes BIGINT, non_monotonic BIGINT,"
    " conversion_us @REAL@, deviation_percent @REAL@,"
    " offset_limit @REAL@, gain_limit @REAL@, inl_limit @REAL@, dnl_limit @REAL@,"
    " time_limit_percent @REAL@,"
    " PRIMARY KEY (check_id, seq))",
    "CREATE TABLE input_readings ("
    " check_id BIGINT NOT NULL REFERENCES checks (id), seq INTEGER NOT NULL,"
    " input INTEGER NOT NULL, volts @REAL@, expected @REAL@, code @REAL@,"
    " PRIMARY KEY (check_id, seq))",
    "CREATE TABLE faults ("
    " check_id BIGINT NOT NULL REFERENCES checks (id), seq INTEGER NOT NULL,"
    " check_number INTEGER NOT NULL, kind TEXT, bit INTEGER, line INTEGER, input INTEGER,"
    " other INTEGER, level INTEGER, volts @REAL@,"
    " PRIMARY KEY (check_id, seq))",
    // A card's history, the time filters, a station's checks (and the
    // import's look-up of a report already there).
    "CREATE INDEX checks_by_serial ON checks (serial, started_us)",
    "CREATE INDEX checks_by_time ON checks (started_us)",
    "CREATE INDEX checks_by_station ON checks (station, started_us)",
    "INSERT INTO store_schema (version) VALUES (1)",
};
// NOLINTEND(bugprone-suspicious-missing-comma)

// Version 2: the converter's noise limit beside its noise, and the
// explanations of an ambiguous fault: each candidate's stuck bits as faults
// numbered by candidate (the one the report names first has none).
const std::vector<std::string> kVersion2 = {
    "ALTER TABLE check_items ADD COLUMN noise_limit @REAL@",
    "ALTER TABLE faults ADD COLUMN candidate INTEGER",
    "ALTER TABLE faults ADD COLUMN offset_codes @REAL@",
    "UPDATE store_schema SET version = 2",
};

}  // namespace

std::vector<std::string> MigrationStep(Engine engine, int from) {
  const std::vector<std::string>* steps[] = {&kVersion1, &kVersion2};
  std::vector<std::string> step;
  if (from >= 0 && from < static_cast<int>(std::size(steps))) {
    for (const std::string& statement : *steps[from]) step.push_back(ForEngine(engine, statement));
  }
  return step;
}

}  // namespace records
