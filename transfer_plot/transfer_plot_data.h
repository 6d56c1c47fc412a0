// What the picture of the D/A sweep shows, taken from a check report (its
// transfer with the readings and the steps' DNL, and the DNL limit as the
// check applied it), so a stored report draws the same picture as the run
// did.
#pragma once

#include <vector>

#include "check_report/report.h"

namespace transfer_plot {

inline constexpr int kCodes = 4096;

struct PlotData {
  int dac_input = 0;
  bool swept = false;         // a D/A sweep was made
  bool follows = false;       // the input follows the D/A output
  std::vector<double> sweep;  // the reading at each D/A code (kCodes of them)
  int first_code = 0;         // dnl[i] is the step from first_code + i
  std::vector<double> dnl;
  // The band each step was judged within: the report's acceptance, or for a
  // report that does not give it the limit as given.
  double dnl_limit = 1.0;
};

// From a whole report; missing parts leave the defaults (no sweep).
PlotData PlotDataFromReport(const check_report::Report& report);

}  // namespace transfer_plot
