#include "aiocheck/text_report.h"

#include <iomanip>
#include <ostream>
#include <string>

namespace aiocheck {

void WriteReport(std::ostream& out, const CheckResults& r) {
  out << "VELTRIX card check at 0x" << std::hex << std::uppercase << r.options.address << std::dec
      << ", " << (r.options.unipolar ? "unipolar" : "bipolar") << "\n";
  std::string failed;
  for (const CheckRow& row : r.rows) {
    out << row.number << " " << std::left << std::setw(17) << row.name << std::right << " "
        << StatusName(row.status) << "  " << row.evidence << "\n";
    if (row.status == CheckStatus::kFail) {
      failed += (failed.empty() ? "" : ", ") + std::to_string(row.number);
    }
  }
  if (r.passed) {
    out << "verdict: PASS\n";
  } else {
    out << "verdict: FAIL (check" << (failed.find(',') == std::string::npos ? " " : "s ") << failed
        << ")\n";
  }
}

}  // namespace aiocheck
