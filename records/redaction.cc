#include "records/redaction.h"

#include <soci/soci.h>

#include "check_report/report_json.h"
#include "platform/utc_time.h"
#include "records/stored_report.h"
#include "records/system_user.h"

namespace records {
namespace {

// Whether the session's role is the checks table's owner or a member of
// it (a superuser is): the server's own answer, asked before anything is
// changed so that a station's role hears why.
bool OwnsTheStore(soci::session& sql, std::string& role) {
  int owner = 0;
  sql << "SELECT CASE WHEN pg_has_role(current_user, c.relowner, 'USAGE') THEN 1 ELSE 0 END,"
         " current_user FROM pg_class c WHERE c.oid = 'checks'::regclass",
      soci::into(owner), soci::into(role);
  return owner != 0;
}

std::optional<Redaction> Redact(Store& store, int64_t id) {
  soci::session& sql = store.session();
  const bool postgres = store.engine() == Engine::kPostgresql;
  if (postgres) {
    std::string role;
    if (!OwnsTheStore(sql, role)) {
      throw RedactionRefused("the role " + role +
                             " is not the store's owner, who alone redacts a check");
    }
  }
  long long key = id;
  std::string json, by;
  long long at = 0;
  soci::indicator i_by = soci::i_null, i_at = soci::i_null;
  // The row locked until the end, so two redactions at once do one after
  // the other (SQLite's write transaction holds the whole file).
  sql << std::string("SELECT report_json, redacted_by, redacted_us FROM checks WHERE id = :id") +
             (postgres ? " FOR UPDATE" : ""),
      soci::use(key), soci::into(json), soci::into(by, i_by), soci::into(at, i_at);
  if (!sql.got_data()) return std::nullopt;
  if (i_at == soci::i_ok) {
    return Redaction{i_by == soci::i_ok ? by : std::string(), at, true};
  }
  std::string redacted;
  try {
    // The row's report read and written again in the form the store keeps.
    redacted = StoredReportText(store, check_report::WithoutCustomerAndNote(ReportOfRow(json)));
  } catch (const check_report::NotAReport& error) {
    throw StoreError(std::string("holds a report for check ") + std::to_string(id) +
                     " that cannot be read: " + error.what());
  }
  if (postgres) {
    sql << "UPDATE checks SET customer = NULL, note = NULL, report_json = :json,"
           " redacted_by = session_user,"
           " redacted_us = (floor(extract(epoch FROM now()) * 1000000))::bigint WHERE id = :id",
        soci::use(redacted), soci::use(key);
    sql << "SELECT redacted_by, redacted_us FROM checks WHERE id = :id", soci::use(key),
        soci::into(by), soci::into(at);
  } else {
    by = SystemUser();
    at = platform::NowMicroseconds();
    sql << "UPDATE checks SET customer = NULL, note = NULL, report_json = :json,"
           " redacted_by = :by, redacted_us = :at WHERE id = :id",
        soci::use(redacted), soci::use(by), soci::use(at), soci::use(key);
  }
  return Redaction{by, at, false};
}

}  // namespace

void RefuseOlderStore(const Store& store) {
  if (store.version() < 3) {
    throw RedactionRefused("has schema version " + std::to_string(store.version()) +
                           ", which cannot record a redaction: its owner migrates it first");
  }
}

std::optional<Redaction> RedactCheck(Store& store, int64_t id) {
  RefuseOlderStore(store);
  try {
    store.BeginWrite();
  } catch (const std::exception& error) {
    throw StoreError(Reason(error));
  }
  try {
    std::optional<Redaction> done = Redact(store, id);
    store.Commit();
    return done;
  } catch (const RedactionRefused&) {
    store.Rollback();
    throw;
  } catch (const StoreError&) {
    store.Rollback();
    throw;
  } catch (const std::exception& error) {
    store.Rollback();
    throw StoreError(Reason(error));
  }
}

}  // namespace records
