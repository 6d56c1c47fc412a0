/*
 * Rebuilds the plot's input from a JSON report, leaving defaults where keys are absent. The
 * transfer object decides whether there is a sweep, and the number of its readings whether the
 * curve can be drawn.
 */
#include "transfer_plot/transfer_plot_data.h"

#include <nlohmann/json.hpp>

namespace transfer_plot {
namespace {

std::vector<double> Numbers(const nlohmann::json& array) {
  std::vector<double> numbers;
  if (!array.is_array()) return numbers;
  numbers.reserve(array.size());
  // A non-number becomes 0 instead of being dropped, because an element's index gives its D/A
  // code: dropping one would shift all later readings.
  for (const auto& value : array) numbers.push_back(value.is_number() ? value.get<double>() : 0.0);
  return numbers;
}

}  // namespace

PlotData PlotDataFromReport(const nlohmann::json& report) {
  PlotData data;
  if (!report.is_object()) return data;
  data.dac_input = report.value("dac_input", 0);
  const auto limits = report.find("limits");
  if (limits != report.end() && limits->is_object()) {
    data.dnl_limit = limits->value("dnl_codes", data.dnl_limit);
  }
  const auto transfer = report.find("transfer");
  // The input number and limit read above are kept.
  if (transfer == report.end() || !transfer->is_object()) return data;
  data.swept = true;
  data.follows = transfer->value("follows", false);
  data.first_code = transfer->value("first_code", 0);
  data.sweep = Numbers(transfer->value("sweep", nlohmann::json()));
  data.dnl = Numbers(transfer->value("dnl", nlohmann::json()));
  // A report without the readings cannot show the curve.
  if (data.sweep.size() != kCodes) data.follows = false;
  return data;
}

}  // namespace transfer_plot
