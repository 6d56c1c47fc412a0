// The check report's JSON form, written and read here alone: aiocheck
// writes it, the store keeps it as written, export and import carry it,
// and the pages and the transfer picture are drawn from it again.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "check_report/report.h"

namespace check_report {

// The report as one JSON document: members in the order of their names,
// indented by two, the picture's long arrays each on one line, and a final
// line end. A text that is no UTF-8 (a host or login name) is written with
// U+FFFD in place of its bad bytes rather than stopping the report.
std::string ReportJson(const Report& report);

// A JSON report read leniently, as the pages take a stored one: members
// missing or of another type read as their defaults, and a text that is no
// JSON object as an empty report of the first form.
Report ReadReport(std::string_view json_text);

// A text that is not a check report; what() says why in a few words.
class NotAReport : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A JSON report read for the store: throws NotAReport when the text is no
// JSON object, has a "format" that is no whole number from 1 up, or lacks
// started, station, a verdict PASS or FAIL, or the checks.
Report ParseReport(std::string_view json_text);

// A report's JSON apart from the picture's two long arrays, for a compact
// stored form: the rest of the document on one line, the transfer's "sweep"
// and "dnl" in it as "", and each array's elements as the report writes
// them ("0,1,2.5"). JoinReport lays the parts out as ReportJson does; only
// a text ReportJson could have written comes back from its parts as it was.
struct ReportParts {
  std::string document;
  std::string sweep, dnl;
};
// nullopt where the text is no JSON object whose transfer has both arrays.
std::optional<ReportParts> SplitReport(std::string_view json_text);
// "" where the document is no JSON object.
std::string JoinReport(const ReportParts& parts);

// A report's canonical form, what makes two copies of it one report: the
// JSON with its keys in order and no blanks, without the members a store or
// a run gives it beside its contents (record_id, check_id). "" for a text
// that is no JSON object.
std::string CanonicalJson(std::string_view json_text);

// The report without its customer and note, as ReportJson writes it, or
// the text as it is where it names neither (a redacted check's report).
// Throws NotAReport where ParseReport does.
std::string WithoutCustomerAndNote(std::string_view json_text);

// A stored report with its id in the store, on one line, as export --json
// gives each (a stored text that is no JSON object gives the id alone).
std::string WithRecordId(std::string_view stored_json, int64_t id);

// The reports in a file to import: a report as aiocheck wrote it, kept as
// it is, or each report of an export's array. The id a report carries names
// a check of the store it came from, not of the one it goes to: it is left
// out.
struct ReportsToImport {
  bool from_array = false;
  std::vector<std::string> reports;
};
ReportsToImport ReportsInFile(std::string_view text);

}  // namespace check_report
