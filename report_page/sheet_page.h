// A span of checks at a glance, a station's day: each check on one line
// with its verdict and first failing check, the cards that drift toward a
// limit, and the counts per verdict and per station, as one self-contained
// page that prints on one A4 sheet for a day of 40 checks.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "report_page/check_page.h"

namespace report_page {

struct SheetCheck {
  int64_t id = 0;
  std::string when;  // shown as it is
  std::string station;
  std::optional<std::string> serial;  // none where no card answered
  std::string verdict;                // PASS or FAIL
  std::string first_failing;          // "4 D/A transfer"; "" for a PASS
  bool simulated = false;
  // How far the verdict reaches, where the store says: a check left out or
  // not judged, figures whose uncertainty leaves them in doubt. A store
  // older than these facts says neither.
  bool not_complete = false;
  int64_t marginal = 0;
};

struct SheetDrift {
  std::string serial;
  std::vector<DriftFlag> drift;
};

enum class SheetBench { kReal, kSimulated, kAll };

struct DaySheet {
  std::string from, to;                // the span, shown as they are
  std::optional<std::string> station;  // none: every station
  SheetBench bench = SheetBench::kReal;
  std::vector<SheetCheck> checks;  // oldest first
  std::vector<SheetDrift> drift;
};

// The checks of a station (or of all, station ""), by verdict. A PASS
// that left a check out or unjudged is counted apart from the PASSes that
// checked everything: checks = pass + pass_not_complete + fail.
struct SheetCount {
  std::string station;
  size_t checks = 0, pass = 0, pass_not_complete = 0, fail = 0;
};

// The whole span's first (station ""), then each station's, by name.
std::vector<SheetCount> SheetCounts(const std::vector<SheetCheck>& checks);

std::string SheetPage(const DaySheet& sheet);

}  // namespace report_page
