// What aiorecords asks of a store: the checks that match a filter, one
// check's stored reports, a card's history and a streamed export. Only
// reads; the same answers on both engines.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "records/check_record.h"
#include "records/store.h"
#include "trend_figures/trend_figures.h"

namespace records {

struct ListFilter {
  std::optional<std::string> serial = {}, station = {};
  std::optional<std::string> verdict = {};  // PASS or FAIL
  std::optional<int64_t> since_us = {}, until_us = {};
  std::optional<long long> limit = {};
  // Checks of simulated cards only (true), real ones only (false), or both.
  std::optional<bool> simulated = {};
};

struct CheckSummary {
  int64_t id = 0;
  int64_t started_us = 0;
  std::string started, ended, station, operator_name, program, version, range;
  std::optional<std::string> serial;
  std::optional<int64_t> address, stored_address;
  std::string verdict, failing;
  // What the store holds of the check beyond its report (schema version 3;
  // an older store has simulated from the program alone, the others none).
  std::optional<std::string> check_id;
  bool simulated = false;
  std::optional<std::string> stored_by, imported_from, spooled_by;
  std::optional<int64_t> stored_us;
  // What the check was for and how far its verdict reaches; none in a
  // store older than schema version 3 (the stored report still says).
  CheckTerms terms;
  // Who blanked its customer and note, and when, as the store set them.
  std::optional<std::string> redacted_by;
  std::optional<int64_t> redacted_us;
};

// The checks that match, newest first.
std::vector<CheckSummary> ListChecks(Store& store, const ListFilter& filter);

struct StoredReport {
  std::string json, text;
  int64_t started_us = 0;
  std::string station, operator_name;
  // The check's id and whether its card was simulated: the store's columns,
  // or in a store older than schema version 3 the id its report has or
  // derives (what the migration gives it, unless the report is stored
  // twice) and simulated from the program's name, as the queries have it.
  std::string check_id;
  bool simulated = false;
  // What the check was for and how far its verdict reaches: the store's
  // columns, or in an older store what the report states.
  CheckTerms terms;
  // Who blanked its customer and note, and when (schema version 3).
  std::optional<std::string> redacted_by;
  std::optional<int64_t> redacted_us;
  // Who stored it and when, as the store set them, and how it came: from
  // a file by import, from a user's spool. None in a store older than
  // schema version 3, and for checks stored before it was migrated.
  std::optional<std::string> stored_by, imported_from, spooled_by;
  std::optional<int64_t> stored_us;
};
std::optional<StoredReport> LoadReport(Store& store, int64_t id);

// One check of a card with the figures its history shows.
struct HistoryRow {
  int64_t id = 0;
  int64_t started_us = 0;
  std::string verdict;
  trend_figures::Values value, limit;  // the trend figures and their limits
  std::optional<double> conversion_us;
  // Whether the check was complete and how many figures were marginal (in
  // the card's history; none in a store older than schema version 3).
  std::optional<bool> complete = {};
  std::optional<int64_t> marginal = {};
  // The size each figure could have had and passed, as the check applied
  // its limit; the limit as given where the check did not record that
  // (acceptance_nominal).
  trend_figures::Values acceptance = {};
  bool acceptance_nominal = false;
};

// Every check of the card, oldest first: of real cards, simulated ones, or
// (nullopt) both.
std::vector<HistoryRow> CardChecks(Store& store, const std::string& serial,
                                   std::optional<bool> simulated = false);

struct ExportRow {
  CheckSummary check;
  HistoryRow figures;
  std::string report_json;             // with ExportContent::reports only
  std::vector<InputReading> readings;  // with ExportContent::details only,
  std::vector<NamedFault> faults;      // in the order the check had them
};

// What an export reads besides the checks' own columns and figures.
struct ExportContent {
  bool reports = false;  // the stored JSON reports (export --json)
  bool details = false;  // the inputs' readings and the faults (export --csv)
};

// Each matching check, oldest first, handed over one at a time: the rows
// are streamed (a server-side cursor on PostgreSQL) and their readings and
// faults read a batch of checks at a time, so memory stays the same however
// many there are. limit takes the newest N (still handed over oldest first).
void ExportChecks(Store& store, const ListFilter& filter, ExportContent content,
                  const std::function<void(const ExportRow&)>& each);

}  // namespace records
