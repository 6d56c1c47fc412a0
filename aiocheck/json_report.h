// The report as JSON, for scripts and production records: the rows of the
// text report and every figure behind them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "aiocheck/judging.h"
#include "check_report/report.h"

namespace aiocheck {

// What the report says about the run besides the card: when (UTC, ISO
// 8601), where, by whom, with which version; the text report as printed,
// so a report imported later shows as it did; the record's id once the
// check is recorded.
struct RunFacts {
  std::string check_id;  // a new UUID for each run
  std::string started, ended, station, operator_name, version;
  std::optional<std::string> operator_full_name;
  std::string text_report;
  std::optional<int64_t> record_id;
};

// The report of a judged run.
check_report::Report ReportOf(const CheckResults& results, const std::string& program,
                              const RunFacts& facts);

// The whole report as one JSON document (indented, with a final line end).
std::string ReportJson(const CheckResults& results, const std::string& program,
                       const RunFacts& facts);

}  // namespace aiocheck
