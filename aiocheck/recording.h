// The check as a service record: who ran it where and when, and its
// writing into the store once the ports are given back and the outputs are
// at 0, in one transaction.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "records/spool.h"
#include "records/target.h"

namespace aiocheck {

// The host's name and the real user's login name (its number where the
// user database has none), as the privilege drop left the process.
std::string StationName();
std::string OperatorName();
// The operator's full name where the system knows it: the first
// comma-separated part of the passwd entry's name (GECOS) field, cut to
// the longest text a report takes (it only labels the check, and the
// operator cannot change it).
std::optional<std::string> OperatorFullName();

// Why the station's host name or the operator's login name cannot go into
// a report, or "": either longer than a store takes. They name the check,
// so they are refused rather than cut (neither is the operator's to fix).
std::string NamesRefusal(const std::string& station, const std::string& operator_name);

struct RecordOutcome {
  std::optional<int64_t> id;  // none: not recorded
  std::string reason;         // why not, one line, with where it is kept
  // The spooled checks sent first: lines about those refused for good, and
  // why the rest were left ("" when none were).
  int sent = 0;
  std::vector<std::string> refused;
  std::string unsent;
};

// Writes the check from its JSON report and text report into the store,
// after the checks spooled for it; a check that cannot be recorded is
// spooled.
RecordOutcome RecordCheck(const records::Target& store, const std::string& report_json,
                          const std::string& report_text, const records::SpoolFolder& spool);

}  // namespace aiocheck
