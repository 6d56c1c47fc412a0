// The report column of a stored check: what a row keeps and what a reader
// gets back. A store of version 3 or later keeps a report in its compact
// form (check_report/packed_report.h), a fraction of its size; an older
// one, which programs of the earlier release still read, keeps it as it is.
// Every reader takes either form, so rows of both kinds read alike.
#pragma once

#include <string>
#include <string_view>

#include "records/store.h"

namespace records {

// The text a row of this store keeps in checks.report_json for a report.
std::string StoredReportText(const Store& store, std::string_view report_json);

// The report a row's checks.report_json holds, byte for byte as it was
// written, whichever form the row keeps it in.
std::string ReportOfRow(std::string_view stored);

}  // namespace records
