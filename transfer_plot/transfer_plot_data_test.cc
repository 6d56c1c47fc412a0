// The DNL panel's limit lines are the band the check judged the steps
// within: the limit widened by the sweep's margins where the report says so,
// the limit as given for a report that does not.
#include "transfer_plot/transfer_plot_data.h"

#include <gtest/gtest.h>

namespace transfer_plot {
namespace {

TEST(PlotData, TheDnlLinesAreTheBandTheStepsWereJudgedWithin) {
  check_report::Report report;
  report.limits.dnl_codes = 1.0;
  EXPECT_EQ(PlotDataFromReport(report).dnl_limit, 1.0);
  report.acceptance.emplace();  // judged, but no sweep to judge the steps of
  EXPECT_EQ(PlotDataFromReport(report).dnl_limit, 1.0);
  report.acceptance->dnl_codes = 1.74;
  EXPECT_EQ(PlotDataFromReport(report).dnl_limit, 1.74);
}

}  // namespace
}  // namespace transfer_plot
