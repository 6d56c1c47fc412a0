// A check's identity across stations and stores: a UUID that aiocheck
// gives each check it runs, and, for a report written before reports
// carried one, a UUID derived from the report itself (its canonical JSON
// without what a store gave it), so every copy of that report, in any
// store or file, has the same one.
#pragma once

#include <string>
#include <string_view>

#include "check_report/report.h"

namespace records {

// A new random UUID (version 4), lower-case: 8-4-4-4-12 hex digits.
std::string NewCheckId();

// The UUID (version 5, SHA-1 in a namespace of this system's own) of the
// report's canonical JSON: keys sorted, no blanks, without record_id and
// check_id. "" when the text is no JSON object.
std::string DerivedCheckId(std::string_view report_json);

// True for a UUID in the form NewCheckId writes (hex digits of either case).
bool IsCheckId(std::string_view text);

// An id as the store keeps and compares it: its hex digits in lower case,
// so one id written in capitals is still the same id.
std::string CheckIdOf(std::string_view id);

// A report's id: its own check_id where it holds one in that form (as
// CheckIdOf keeps it), else the one DerivedCheckId gives it.
std::string ReportCheckId(std::string_view report_json);
// The same for a report already read from that text, which is not read again.
std::string ReportCheckId(const check_report::Report& report, std::string_view report_json);

// Two reports are one when their canonical JSON is (as DerivedCheckId reads
// it, the store-given fields left out).
bool SameReport(std::string_view a, std::string_view b);

}  // namespace records
