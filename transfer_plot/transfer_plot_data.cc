#include "transfer_plot/transfer_plot_data.h"

namespace transfer_plot {

PlotData PlotDataFromReport(const check_report::Report& report) {
  PlotData data;
  data.dac_input = static_cast<int>(report.dac_input.value_or(0));
  data.dnl_limit = report.limits.dnl_codes.value_or(data.dnl_limit);
  // The band the check judged its steps within (the limit widened by the
  // sweep's margins), where the report says how it applied the limit.
  if (report.acceptance && report.acceptance->dnl_codes) {
    data.dnl_limit = *report.acceptance->dnl_codes;
  }
  if (!report.transfer) return data;
  const check_report::Transfer& transfer = *report.transfer;
  data.swept = true;
  data.follows = transfer.follows;
  data.first_code = static_cast<int>(transfer.first_code.value_or(0));
  data.sweep = transfer.sweep.codes;
  data.dnl = transfer.dnl.codes;
  // A report without the readings cannot show the curve.
  if (data.sweep.size() != kCodes) data.follows = false;
  return data;
}

}  // namespace transfer_plot
