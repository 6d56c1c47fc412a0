// A card's history at a glance: its checks as a table and each figure over
// time against its limits, as one self-contained page.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "report_page/check_page.h"
#include "trend_figures/trend_figures.h"

namespace report_page {

struct HistoryCheck {
  int64_t id = 0;
  std::string when;  // shown as it is
  std::string verdict;
  trend_figures::Values value, limit;  // the trend figures and their limits
  std::optional<double> conversion_us;
  // The band each figure was judged within (the limit as the check applied
  // it), and whether that is only the limit as given (a check stored
  // before checks kept their band).
  trend_figures::Values acceptance = {};
  bool acceptance_nominal = false;
};

// checks oldest first; drift as aiorecords history flags it.
std::string HistoryPage(const std::string& serial, const std::vector<HistoryCheck>& checks,
                        const std::vector<DriftFlag>& drift);

}  // namespace report_page
