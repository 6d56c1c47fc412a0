// One check as the store keeps it, taken from aiocheck's JSON report
// (check_report/). The whole report is kept as it is; the figures the
// queries need are taken from it, a figure the report lacks stored as NULL.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "check_report/report_json.h"

namespace records {

struct CheckItem {
  int number = 0;
  std::string name, status, evidence;
  // The figures of the D/A transfer (check 4) and of the conversion time
  // (check 6), with the limits they were judged against.
  std::optional<double> offset_codes, gain_percent, inl_codes, dnl_codes, noise_codes, noise_limit;
  std::optional<int64_t> missing_codes, non_monotonic;
  std::optional<double> conversion_us, deviation_percent;
  std::optional<double> offset_limit, gain_limit, inl_limit, dnl_limit, time_limit_percent;
  // The sizes each figure could have had and passed, as the check applied
  // those limits (widened by the sweep's margins, narrowed by a guarded
  // rule); where its report does not say (written before reports did), the
  // limits as given, and acceptance_nominal says so.
  std::optional<double> offset_acceptance, gain_acceptance, inl_acceptance, dnl_acceptance,
      noise_acceptance, time_acceptance_percent;
  std::optional<bool> acceptance_nominal;  // none for a check without figures
};

struct InputReading {
  int input = 0;
  std::optional<double> volts, expected, code;
};

// A fault the report names: a stuck digital line, two shorted lines, a
// stuck D/A or trial bit, an input off its voltage, shorted or moving.
struct NamedFault {
  int check_number = 0;
  std::string kind;
  std::optional<int64_t> bit, line, input, other, level;
  std::optional<double> volts;
  // For a fault the plug cannot tell from others: which explanation (1, 2,
  // ...) it belongs to and that explanation's comparator offset.
  std::optional<int64_t> candidate = {};
  std::optional<double> offset_codes = {};
};

// What a check was for and how far its verdict reaches, kept in columns of
// their own beside the stored report (schema version 3). None where the
// report does not say: order, customer and note where not given, the rest
// in a report of the first form, which claimed nothing either way.
struct CheckTerms {
  std::optional<std::string> order, customer, note;
  std::optional<bool> complete;
  // What was not run or not judged, as the verdict line says it ("check 3
  // not run (--no-digital-loopback); ..."); none where complete.
  std::optional<std::string> not_complete;
  std::optional<int64_t> marginal;  // how many judged figures were marginal
};

// The terms as the report states them.
CheckTerms TermsOf(const check_report::Report& report);

struct CheckRecord {
  // The report's own UUID, or the one derived from a report without one.
  std::string check_id;
  bool simulated = false;  // the report says so, or its program is aiocheck-sim
  // Where the check came from other than a run that recorded it: the file
  // it was imported from, the user whose spooled check it was.
  std::optional<std::string> imported_from, spooled_by;
  std::string started, ended;  // UTC, ISO 8601, in the store's form (FormatUtc)
  int64_t started_us = 0;      // started, in microseconds since 1970 (UTC)
  std::string station, operator_name, program, version;
  std::optional<int64_t> address;
  std::string range;
  std::optional<std::string> serial;  // none where no card answered
  std::optional<int64_t> stored_address;
  std::string verdict;  // PASS or FAIL
  std::string failing;  // the failing checks' numbers, "4,5"
  std::string report_json, report_text;
  CheckTerms terms;
  std::vector<CheckItem> items;
  std::vector<InputReading> readings;
  std::vector<NamedFault> faults;
};

// A text that is not an aiocheck report; what() says why in a few words.
using NotAReport = check_report::NotAReport;

// Takes the record out of a JSON report (its text report as the report
// carries it, unless text is given). Throws NotAReport where
// check_report::ParseReport does: the text is no JSON object, lacks started,
// station, verdict or checks, or holds a time that is none (31 February,
// hour 24, no zone).
CheckRecord RecordFromReport(const std::string& json_text, const std::string& text = "");

}  // namespace records
