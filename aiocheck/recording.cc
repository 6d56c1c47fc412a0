#include "aiocheck/recording.h"

#include <pwd.h>
#include <unistd.h>

#include <climits>

#include "records/check_record.h"
#include "records/check_writer.h"
#include "records/store.h"

namespace aiocheck {

std::string StationName() {
  char name[HOST_NAME_MAX + 1] = {};
  if (gethostname(name, sizeof name - 1) != 0) return "unknown";
  return name;
}

std::string OperatorName() {
  char buffer[4096];
  passwd user{};
  passwd* found = nullptr;
  const uid_t uid = getuid();
  if (getpwuid_r(uid, &user, buffer, sizeof buffer, &found) == 0 && found && found->pw_name) {
    return found->pw_name;
  }
  return std::to_string(uid);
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
  return name;
}

RecordOutcome RecordCheck(const records::Target& store, const std::string& report_json,
                          const std::string& report_text) {
  try {
    const records::CheckRecord record = records::RecordFromReport(report_json, report_text);
    const auto open = records::Store::Open(store, records::Access::kWrite);
    return {records::WriteCheck(*open, record), ""};
  } catch (const records::StoreError& error) {
    return {std::nullopt, "the store " + store.shown + " " + error.what()};
  } catch (const records::CheckRefused& error) {
    return {std::nullopt, "the store " + store.shown + " refused it: " + error.what()};
  } catch (const records::NotAReport& error) {
    return {std::nullopt, std::string("the report cannot be recorded: ") + error.what()};
  }
}

}  // namespace aiocheck
