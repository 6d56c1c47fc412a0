#include "aiocheck/text_report.h"

#include <iomanip>
#include <ostream>
#include <sstream>
#include <string>

namespace aiocheck {
namespace {

// A console's width; the evidence wraps at spaces and goes on indented
// under its check.
constexpr size_t kWidth = 80;
constexpr size_t kIndent = 6;

// head, then the words of text, broken into lines of at most kWidth where
// the words allow (a word longer than a line stays whole).
void WriteWrapped(std::ostream& out, const std::string& head, const std::string& text) {
  std::string line = head;
  bool first_word = true;
  std::istringstream words(text);
  std::string word;
  while (words >> word) {
    const size_t needed = line.size() + (first_word ? 0 : 1) + word.size();
    if (needed > kWidth && line.size() > kIndent) {
      out << line << "\n";
      line = std::string(kIndent, ' ') + word;
    } else {
      line += (first_word ? "" : " ") + word;
    }
    first_word = false;
  }
  out << line << "\n";
}

}  // namespace

void WriteReport(std::ostream& out, const CheckResults& r) {
  out << "VELTRIX card check at 0x" << std::hex << std::uppercase << r.options.address << std::dec
      << ", " << (r.options.unipolar ? "unipolar" : "bipolar")
      << (r.options.simulated ? ", simulated card" : "") << "\n";
  std::string failed;
  for (const CheckRow& row : r.rows) {
    std::ostringstream head;
    head << row.number << " " << std::left << std::setw(17) << row.name << std::right << " "
         << StatusName(row.status) << "  ";
    WriteWrapped(out, head.str(), row.evidence);
    if (row.status == CheckStatus::kFail) {
      failed += (failed.empty() ? "" : ", ") + std::to_string(row.number);
    }
  }
  // The verdict's first word stands at the line's start whatever follows:
  // what was left out goes on after it, wrapped as the evidence is.
  std::string verdict;
  if (r.passed) {
    verdict = "verdict: PASS";
  } else {
    verdict = std::string("verdict: FAIL (check") +
              (failed.find(',') == std::string::npos ? " " : "s ") + failed + ")";
  }
  if (!r.Complete()) {
    verdict += "; not complete:";
    for (size_t i = 0; i < r.omissions.size(); ++i) {
      verdict += (i == 0 ? " " : "; ") + r.omissions[i].text;
    }
  }
  if (!r.marginal.empty()) {
    verdict += "; " + std::to_string(r.marginal.size()) +
               (r.marginal.size() == 1 ? " figure marginal (" : " figures marginal (");
    for (size_t i = 0; i < r.marginal.size(); ++i) {
      verdict += (i == 0 ? "" : ", ") + r.marginal[i].name;
    }
    verdict += ")";
  }
  WriteWrapped(out, "", verdict);
}

}  // namespace aiocheck
