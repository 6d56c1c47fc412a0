// The service report of one check, to print, sign and send with the card:
// a self-contained page (no script, nothing fetched) made from aiocheck's
// report alone, so a stored check gives the page the run gave, and the
// card's earlier checks from the store where one was at hand.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "check_report/report.h"

namespace report_page {

struct EarlierCheck {
  std::string when;     // shown as it is (local time with the zone)
  std::string verdict;  // PASS or FAIL
  std::optional<double> offset_codes, gain_percent, inl_codes;
};

// A figure that moves toward its limit over the card's checks, as
// aiorecords history flags it.
struct DriftFlag {
  std::string figure, unit;
  int64_t oldest_id = 0, newest_id = 0;
  double oldest = 0, newest = 0, change = 0, limit = 0;
};

struct CardRecords {
  bool available = false;             // false: no store was at hand
  std::vector<EarlierCheck> earlier;  // newest first, at most kEarlierChecksShown shown
  size_t earlier_count = 0;           // every earlier check on record, shown or not
  std::vector<DriftFlag> drift;
};

// What the run knows where the report does not say it (a report written
// before it was recorded): used only for members the report lacks.
struct RunFacts {
  std::string station, operator_name, version, checked_at;
  // A stored check's moment as the store holds it, which the page shows in
  // place of the report's text (the store read that text when it took the
  // check).
  std::optional<int64_t> stored_started_us;
  // A stored check whose customer and note the store's owner removed: who
  // and when, as the store recorded it (the report no longer holds them).
  std::optional<std::string> redacted_by = {};
  std::optional<int64_t> redacted_us = {};
};

// A printed report has room for five; the rest are counted.
inline constexpr size_t kEarlierChecksShown = 5;

// The drift flags as both pages show them, one note each (or that none
// drifts).
std::string DriftNotes(const std::vector<DriftFlag>& drift);

std::string CheckPage(const check_report::Report& report, const CardRecords& records,
                      const RunFacts& fallback = {});

}  // namespace report_page
