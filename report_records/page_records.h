// The store's view of a card turned into what the report pages show: the
// pages know no store, the store knows no page.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "check_report/report.h"
#include "records/card_history.h"
#include "records/queries.h"
#include "report_page/check_page.h"
#include "report_page/history_page.h"

namespace report_records {

report_page::CardRecords CardRecordsOf(const records::CardHistory& history);

std::vector<report_page::DriftFlag> DriftFlagsOf(const std::vector<records::Drift>& drift);

std::vector<report_page::HistoryCheck> HistoryChecksOf(
    const std::vector<records::HistoryRow>& rows);

// The earlier checks of the card a report names, from the store: none
// available where the report names no card (none answered) or the store
// fails (error then says why).
report_page::CardRecords EarlierChecks(records::Store& store, const check_report::Report& report,
                                       std::optional<int64_t> this_id, std::string& error);

}  // namespace report_records
