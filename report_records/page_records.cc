#include "report_records/page_records.h"

#include "platform/utc_time.h"
#include "records/drift.h"

namespace report_records {

std::vector<report_page::DriftFlag> DriftFlagsOf(const std::vector<records::Drift>& drift) {
  std::vector<report_page::DriftFlag> flags;
  flags.reserve(drift.size());
  for (const records::Drift& d : drift) {
    flags.push_back(
        {d.figure, d.unit, d.oldest_id, d.newest_id, d.oldest, d.newest, d.change, d.limit});
  }
  return flags;
}

report_page::CardRecords CardRecordsOf(const records::CardHistory& history) {
  report_page::CardRecords page;
  page.available = true;
  for (const records::EarlierCheck& e : history.earlier) {
    page.earlier.push_back({platform::FormatLocal(e.started_us), e.verdict, e.offset_codes,
                            e.gain_percent, e.inl_codes});
  }
  page.earlier_count = history.earlier_count;
  page.drift = DriftFlagsOf(history.drift);
  return page;
}

std::vector<report_page::HistoryCheck> HistoryChecksOf(
    const std::vector<records::HistoryRow>& rows) {
  std::vector<report_page::HistoryCheck> checks;
  checks.reserve(rows.size());
  for (const records::HistoryRow& r : rows) {
    checks.push_back({r.id, platform::FormatLocal(r.started_us), r.verdict, r.value, r.limit,
                      r.conversion_us, r.acceptance, r.acceptance_nominal});
  }
  return checks;
}

report_page::CardRecords EarlierChecks(records::Store& store, const check_report::Report& report,
                                       std::optional<int64_t> this_id, std::string& error) {
  if (!report.memory || !report.memory->serial) return {};
  try {
    // A real card's page shows its real checks only; a simulated one's
    // shows them all.
    const bool simulated = report.simulated.value_or(report.program == "aiocheck-sim");
    return CardRecordsOf(
        records::LoadCardHistory(store, *report.memory->serial, this_id, simulated));
  } catch (const records::StoreError& e) {
    error = e.what();
    return {};
  }
}

}  // namespace report_records
