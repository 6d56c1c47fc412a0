// One figure of a card's checks over time, against its limits, as an
// inline SVG drawn here (a handful of points, unlike the sweep's 4096): the
// checks evenly spaced, oldest at the left, each point coloured by its
// check's verdict, the limits as dashed lines.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace report_page {

struct ChartPoint {
  std::string label;  // the check's date, shown under the first and last
  std::optional<double> value;
  bool passed = true;
};

// title and unit are the page's own words; labels are escaped here. limit
// draws +limit and, when symmetric, -limit.
std::string HistoryChartSvg(const std::string& title, const std::string& unit,
                            const std::vector<ChartPoint>& points, std::optional<double> limit,
                            bool symmetric);

}  // namespace report_page
