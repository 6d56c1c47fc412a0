#include "records/stored_report.h"

#include "check_report/packed_report.h"

namespace records {

// The compact form came with version 3: the programs of the release before
// it read version-2 stores and know only the report as it is.
constexpr int kFirstCompactVersion = 3;

std::string StoredReportText(const Store& store, std::string_view report_json) {
  if (store.version() < kFirstCompactVersion) return std::string(report_json);
  return check_report::PackedReport(report_json);
}

std::string ReportOfRow(std::string_view stored) {
  return check_report::UnpackedReport(stored);
}

}  // namespace records
