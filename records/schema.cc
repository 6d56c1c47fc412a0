#include "records/schema.h"

#include <soci/soci.h>

#include <limits>
#include <optional>
#include <unordered_set>
#include <utility>

#include "check_report/check_numbers.h"
#include "check_report/report_json.h"
#include "records/check_identity.h"
#include "records/check_record.h"
#include "records/stored_report.h"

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

// NOLINTBEGIN(bugprone-suspicious-missing-comma)
// Version 3: each check's identity (a UUID, unique in the store), whether
// its card was real or simulated, and who stored it, when and how: by a
// run, by import from a file, or from a user's spool. Who and when are the
// store's to set: on PostgreSQL column defaults (session_user, the server's
// clock) that a station role, given INSERT on the other columns only,
// cannot override; a start more than a day ahead of that clock is refused.
// Stored checks get the ids their reports derive (FillFromReports) and are
// simulated where their program was aiocheck-sim.
// What the check was for and how far its verdict reaches (CheckTerms) get
// columns of their own, filled from the stored reports, so that list and the
// CSV export need not read the reports. A redaction, which blanks a check's
// customer and note, is recorded as the store sets who and when.
const std::vector<std::string> kVersion3Columns = {
    "ALTER TABLE checks ADD COLUMN check_uuid TEXT",
    "ALTER TABLE checks ADD COLUMN simulated INTEGER",
    "ALTER TABLE checks ADD COLUMN stored_by TEXT",
    "ALTER TABLE checks ADD COLUMN stored_us BIGINT@AHEAD@",
    "ALTER TABLE checks ADD COLUMN imported_from TEXT",
    "ALTER TABLE checks ADD COLUMN spooled_by TEXT",
    "ALTER TABLE checks ADD COLUMN work_order TEXT",
    "ALTER TABLE checks ADD COLUMN customer TEXT",
    "ALTER TABLE checks ADD COLUMN note TEXT",
    "ALTER TABLE checks ADD COLUMN complete INTEGER",
    "ALTER TABLE checks ADD COLUMN not_complete TEXT",
    "ALTER TABLE checks ADD COLUMN marginal INTEGER",
    "ALTER TABLE checks ADD COLUMN redacted_by TEXT",
    "ALTER TABLE checks ADD COLUMN redacted_us BIGINT",
    "UPDATE checks SET simulated = CASE WHEN program = 'aiocheck-sim' THEN 1 ELSE 0 END",
    // Beside each limit, the size its figure could have had and passed as
    // the check applied the limit; acceptance_nominal = 1 where the report
    // does not say and the limit as given stands in (FillAcceptance).
    "ALTER TABLE check_items ADD COLUMN offset_acceptance @REAL@",
    "ALTER TABLE check_items ADD COLUMN gain_acceptance @REAL@",
    "ALTER TABLE check_items ADD COLUMN inl_acceptance @REAL@",
    "ALTER TABLE check_items ADD COLUMN dnl_acceptance @REAL@",
    "ALTER TABLE check_items ADD COLUMN noise_acceptance @REAL@",
    "ALTER TABLE check_items ADD COLUMN time_acceptance_percent @REAL@",
    "ALTER TABLE check_items ADD COLUMN acceptance_nominal INTEGER",
};
const std::vector<std::string> kVersion3PostgresDefaults = {
    "ALTER TABLE checks ALTER COLUMN stored_by SET DEFAULT session_user",
    "ALTER TABLE checks ALTER COLUMN stored_us SET DEFAULT"
    " (floor(extract(epoch FROM now()) * 1000000))::bigint",
    "ALTER TABLE checks ADD CONSTRAINT checks_started_not_ahead CHECK (@AHEAD_RULE@)",
};
const std::vector<std::string> kVersion3Index = {
    "CREATE UNIQUE INDEX checks_by_uuid ON checks (check_uuid)",
    "UPDATE store_schema SET version = 3",
};
// NOLINTEND(bugprone-suspicious-missing-comma)

// A number that may be NULL, for binding.
struct Bound {
  void Take(std::optional<double> given) {
    value = given.value_or(0);
    ind = given ? soci::i_ok : soci::i_null;
  }
  double value = 0;
  soci::indicator ind = soci::i_null;
};

// A start at most a day after the store's clock.
constexpr const char* kAheadRule = "started_us <= stored_us + 86400000000";

std::string Version3Column(Engine engine, std::string statement) {
  const std::string word = "@AHEAD@";
  if (const size_t at = statement.find(word); at != std::string::npos) {
    // SQLite has no ADD CONSTRAINT: the rule goes with the column.
    statement.replace(at, word.size(),
                      engine == Engine::kSqlite ? std::string(" CHECK (") + kAheadRule + ")" : "");
  }
  const std::string rule = "@AHEAD_RULE@";
  if (const size_t at = statement.find(rule); at != std::string::npos) {
    statement.replace(at, rule.size(), kAheadRule);
  }
  return statement;
}

// A text or number column's value and its NULL indicator, for binding.
struct Nullable {
  std::string text;
  long long number = 0;
  soci::indicator ind = soci::i_null;
  void Set(const std::optional<std::string>& value) {
    text = value.value_or("");
    ind = value ? soci::i_ok : soci::i_null;
  }
  void Set(const std::optional<long long>& value) {
    number = value.value_or(0);
    ind = value ? soci::i_ok : soci::i_null;
  }
};

// What the migration takes from one stored report.
struct FromReport {
  long long id = 0;
  std::string uuid;
  CheckTerms terms;
  std::optional<check_report::Acceptance> acceptance;
};

// The statements that write what the migration takes from each stored
// report: its id and terms into its row, its acceptance (where its report
// says how its limits were applied) into its items.
class ReportFill {
 public:
  explicit ReportFill(soci::session& sql)
      : transfer_(std::to_string(check_report::kDacTransfer.number)),
        timing_(std::to_string(check_report::kConversionTime.number)),
        terms_((sql.prepare << "UPDATE checks SET check_uuid = :uuid, work_order = :work_order,"
                               " customer = :customer, note = :note, complete = :complete,"
                               " not_complete = :not_complete, marginal = :marginal"
                               " WHERE id = :id",
                soci::use(uuid_), soci::use(order_.text, order_.ind),
                soci::use(customer_.text, customer_.ind), soci::use(note_.text, note_.ind),
                soci::use(complete_.number, complete_.ind),
                soci::use(not_complete_.text, not_complete_.ind),
                soci::use(marginal_.number, marginal_.ind), soci::use(id_))),
        sweep_((sql.prepare << "UPDATE check_items SET offset_acceptance = :offset,"
                               " gain_acceptance = :gain, inl_acceptance = :inl,"
                               " dnl_acceptance = :dnl, noise_acceptance = :noise,"
                               " acceptance_nominal = 0 WHERE check_id = :id AND number = " +
                                   transfer_,
                soci::use(offset_.value, offset_.ind), soci::use(gain_.value, gain_.ind),
                soci::use(inl_.value, inl_.ind), soci::use(dnl_.value, dnl_.ind),
                soci::use(noise_.value, noise_.ind), soci::use(id_))),
        conversion_((sql.prepare << "UPDATE check_items SET time_acceptance_percent = :time,"
                                    " acceptance_nominal = 0 WHERE check_id = :id AND number = " +
                                        timing_,
                     soci::use(time_.value, time_.ind), soci::use(id_))) {}

  void Write(const FromReport& row) {
    // The statements read these, bound by reference.
    id_ = row.id;
    uuid_ = row.uuid;
    order_.Set(row.terms.order);
    customer_.Set(row.terms.customer);
    note_.Set(row.terms.note);
    complete_.Set(row.terms.complete ? std::optional<long long>(*row.terms.complete ? 1 : 0)
                                     : std::nullopt);
    not_complete_.Set(row.terms.not_complete);
    marginal_.Set(row.terms.marginal ? std::optional<long long>(*row.terms.marginal)
                                     : std::nullopt);
    terms_.execute(true);
    if (!row.acceptance) return;
    const check_report::Acceptance& a = *row.acceptance;
    offset_.Take(a.offset_codes);
    gain_.Take(a.gain_percent);
    inl_.Take(a.inl_codes);
    dnl_.Take(a.dnl_codes);
    noise_.Take(a.noise_codes);
    time_.Take(a.conversion_time_percent);
    sweep_.execute(true);
    conversion_.execute(true);
  }

 private:
  std::string transfer_, timing_;
  long long id_ = 0;
  std::string uuid_;
  Nullable order_, customer_, note_, complete_, not_complete_, marginal_;
  Bound offset_, gain_, inl_, dnl_, noise_, time_;
  soci::statement terms_, sweep_, conversion_;
};

// Reports read at once by the migration: a page of them is all it holds,
// whatever the store's size (a client library keeps a whole result).
constexpr int kReportsAPage = 256;

// Each stored check's id, as its report derives it (the report's own where
// it has one), its terms as its report states them and its acceptance
// (its limits as given, marked nominal, where its report does not say how
// they were applied), each report read once. A report stored twice gets
// its id once; the copies get ids of their own, derived from the id and
// their row.
void FillFromReports(soci::session& sql) {
  sql << "UPDATE check_items SET offset_acceptance = offset_limit,"
         " gain_acceptance = gain_limit, inl_acceptance = inl_limit, dnl_acceptance = dnl_limit,"
         " noise_acceptance = noise_limit, time_acceptance_percent = time_limit_percent,"
         " acceptance_nominal = 1 WHERE number IN (" +
             std::to_string(check_report::kDacTransfer.number) + ", " +
             std::to_string(check_report::kConversionTime.number) + ")";
  ReportFill fill(sql);
  std::unordered_set<std::string> seen;
  std::vector<FromReport> page;
  long long after = std::numeric_limits<long long>::min();
  for (;;) {
    page.clear();
    {
      long long id = 0;
      std::string json;
      soci::statement st =
          (sql.prepare << "SELECT id, report_json FROM checks WHERE id > :after ORDER BY id"
                          " LIMIT " +
                              std::to_string(kReportsAPage),
           soci::use(after), soci::into(id), soci::into(json));
      st.execute();
      while (st.fetch()) {
        json = ReportOfRow(json);
        const check_report::Report report = check_report::ReadReport(json);
        std::string uuid = ReportCheckId(report, json);
        // A copy's id is derived from the id it copies and its row; where a
        // row already holds that (a report can carry any id), again from
        // that one, until the id is the row's alone: the unique index never
        // fails.
        for (std::string copy_of = uuid; uuid.empty() || !seen.insert(uuid).second;
             copy_of = uuid) {
          std::string copy = "{\"copy_of\": \"";
          copy += copy_of;
          copy += "\", \"row\": ";
          copy += std::to_string(id);
          copy += '}';
          uuid = DerivedCheckId(copy);
        }
        page.push_back({id, uuid, TermsOf(report), report.acceptance});
      }
    }
    if (page.empty()) return;
    for (const FromReport& row : page) fill.Write(row);
    after = page.back().id;
  }
}

}  // namespace

void ApplyStep(soci::session& sql, Engine engine, int from) {
  if (from < 2) {
    for (const std::string& statement : MigrationStep(engine, from)) sql << statement;
    return;
  }
  if (from != 2) return;
  for (const std::string& statement : kVersion3Columns) {
    sql << Version3Column(engine, ForEngine(engine, statement));
  }
  if (engine == Engine::kPostgresql) {
    for (const std::string& statement : kVersion3PostgresDefaults) {
      sql << Version3Column(engine, statement);
    }
  }
  FillFromReports(sql);
  for (const std::string& statement : kVersion3Index) sql << statement;
}

std::vector<std::string> MigrationStep(Engine engine, int from) {
  const std::vector<std::string>* steps[] = {&kVersion1, &kVersion2};
  std::vector<std::string> step;
  if (from >= 0 && from < static_cast<int>(std::size(steps))) {
    for (const std::string& statement : *steps[from]) step.push_back(ForEngine(engine, statement));
  }
  return step;
}

}  // namespace records
