#include "records/stored_report.h"

#include <soci/soci.h>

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

void ReplaceStoredReport(Store& store, int64_t id, std::string_view report_json,
                         std::string_view report_text) {
  const std::string json = StoredReportText(store, report_json);
  const std::string text(report_text);
  long long key = id;
  store.session() << "UPDATE checks SET report_json = :json, report_text = :text WHERE id = :id",
      soci::use(json), soci::use(text), soci::use(key);
}

}  // namespace records
