// A span's checks from the store turned into the day sheet the text and
// the page show.
#pragma once

#include <string>
#include <vector>

#include "records/queries.h"
#include "records/span_checks.h"
#include "report_page/sheet_page.h"

namespace report_records {

// "4 D/A transfer": the first of a check's failing checks ("4,5" as the
// store keeps them) by its number and name; "" where none failed.
std::string FirstFailing(const std::string& failing);

// filter: the span's, with since_us and until_us given.
report_page::DaySheet DaySheetOf(const records::ListFilter& filter,
                                 const std::vector<records::CheckSummary>& checks,
                                 const std::vector<records::CardDrift>& drift);

}  // namespace report_records
