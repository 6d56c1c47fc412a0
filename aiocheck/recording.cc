#include "aiocheck/recording.h"

#include <pwd.h>
#include <unistd.h>

#include <climits>
#include <memory>

#include "records/check_record.h"
#include "records/check_writer.h"
#include "records/record_limits.h"
#include "records/store.h"
#include "records/system_user.h"

namespace aiocheck {

std::string StationName() {
  char name[HOST_NAME_MAX + 1] = {};
  if (gethostname(name, sizeof name - 1) != 0) return "unknown";
  return name;
}

// The operator is the system user who runs the check, as the store names
// whoever stored one.
std::string OperatorName() {
  return records::SystemUser();
}

std::optional<std::string> OperatorFullName() {
  char buffer[4096];
  passwd user{};
  passwd* found = nullptr;
  if (getpwuid_r(getuid(), &user, buffer, sizeof buffer, &found) != 0 || !found ||
      !found->pw_gecos) {
    return std::nullopt;
  }
  std::string name(found->pw_gecos);
  const size_t comma = name.find(',');
  if (comma != std::string::npos) name.resize(comma);
  if (name.empty()) return std::nullopt;
  return records::FirstCharacters(name, records::kLongestText);
}

std::string NamesRefusal(const std::string& station, const std::string& operator_name) {
  std::string why = records::TextTooLong("the host name", station);
  if (why.empty()) why = records::TextTooLong("the user name", operator_name);
  return why.empty()
             ? ""
             : why + " (a report takes at most " + std::to_string(records::kLongestText) + ")";
}

namespace {

// Keeps the check in the spool; the reason says where, or why it could not.
std::string Kept(const records::SpoolFolder& spool, const records::Target& store,
                 const std::string& report_json, const std::string& report_text,
                 const std::string& refused = "") {
  try {
    return "; it is kept in " +
           records::SpoolCheck(spool, store, report_json, report_text, OperatorName(), refused);
  } catch (const records::SpoolError& error) {
    return std::string("; it cannot be kept: ") + error.what();
  }
}

}  // namespace

RecordOutcome RecordCheck(const records::Target& store, const std::string& report_json,
                          const std::string& report_text, const records::SpoolFolder& spool) {
  RecordOutcome outcome;
  records::CheckRecord record;
  try {
    record = records::RecordFromReport(report_json, report_text);
  } catch (const records::NotAReport& error) {
    outcome.reason = std::string("the report cannot be recorded: ") + error.what();
    return outcome;
  }
  std::unique_ptr<records::Store> open;
  try {
    open = records::Store::Open(store, records::Access::kWrite);
  } catch (const records::StoreError& error) {
    // A store that will never take a check: this one and those spooled for
    // it go to refused/ at once.
    const records::SpoolSent moved = records::SettleUnopened(spool, store, error);
    outcome.refused = moved.refused;
    outcome.reason = "the store " + store.shown + " " + error.what() +
                     Kept(spool, store, report_json, report_text,
                          records::RefusedForGood(error) ? error.what() : "");
    return outcome;
  }
  const records::SpoolSent sent = records::SendSpooled(spool, *open);
  outcome.sent = sent.sent;
  outcome.refused = sent.refused;
  outcome.unsent = sent.stopped;
  try {
    outcome.id = records::WriteCheck(*open, record);
  } catch (const records::StoreError& error) {
    outcome.reason = "the store " + store.shown + " " + error.what() +
                     Kept(spool, store, report_json, report_text);
  } catch (const records::CheckRefused& error) {
    outcome.reason = "the store " + store.shown + " refused it: " + error.what() +
                     Kept(spool, store, report_json, report_text, error.what());
  }
  return outcome;
}

}  // namespace aiocheck
