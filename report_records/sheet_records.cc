#include "report_records/sheet_records.h"

#include "check_report/check_numbers.h"
#include "platform/utc_time.h"
#include "report_records/page_records.h"

namespace report_records {

std::string FirstFailing(const std::string& failing) {
  const std::vector<int> numbers = records::FailingNumbers(failing);
  if (numbers.empty()) return "";
  const int number = numbers.front();
  for (const check_report::CheckKind& kind : check_report::kChecks) {
    if (kind.number == number) return std::to_string(number) + " " + std::string(kind.name);
  }
  return std::to_string(number);
}

report_page::DaySheet DaySheetOf(const records::ListFilter& filter,
                                 const std::vector<records::CheckSummary>& checks,
                                 const std::vector<records::CardDrift>& drift) {
  report_page::DaySheet sheet;
  sheet.from = platform::FormatLocal(filter.since_us.value_or(0));
  sheet.to = platform::FormatLocal(filter.until_us.value_or(0));
  sheet.station = filter.station;
  sheet.bench = !filter.simulated   ? report_page::SheetBench::kAll
                : *filter.simulated ? report_page::SheetBench::kSimulated
                                    : report_page::SheetBench::kReal;
  for (const records::CheckSummary& c : checks) {
    sheet.checks.push_back({c.id, platform::FormatLocal(c.started_us), c.station, c.serial,
                            c.verdict, FirstFailing(c.failing), c.simulated,
                            c.terms.complete && !*c.terms.complete, c.terms.marginal.value_or(0)});
  }
  for (const records::CardDrift& card : drift) {
    sheet.drift.push_back({card.serial, DriftFlagsOf(card.drift)});
  }
  return sheet;
}

}  // namespace report_records
