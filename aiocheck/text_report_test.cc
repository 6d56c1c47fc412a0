// The text report's lines fit an 80-column console exactly: a line may
// reach the last column, never the one after it.
#include "aiocheck/text_report.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace aiocheck {
namespace {

std::vector<std::string> Lines(const CheckResults& r) {
  std::ostringstream out;
  WriteReport(out, r);
  std::istringstream in(out.str());
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(TextReport, EvidenceWrapsAtTheEightiethColumn) {
  // "1 card answers      PASS  " is 26 columns: a word of 54 ends in
  // column 80, one more word of 2 would end in 82, of 1 in 81.
  const std::string fills(54, 'x');
  struct Case {
    std::string evidence;
    std::vector<size_t> widths;  // of the row's lines
  };
  const Case cases[] = {
      {fills, {80}},
      {fills + " y", {80, 7}},
      {std::string(53, 'x') + " y", {79, 7}},
      {std::string(52, 'x') + " y", {80}},
  };
  for (const Case& c : cases) {
    CheckResults r;
    r.passed = true;
    r.rows.push_back({1, "card answers", CheckStatus::kPass, c.evidence});
    const std::vector<std::string> lines = Lines(r);
    ASSERT_EQ(lines.size(), 1 + c.widths.size() + 1) << c.evidence;  // heading, row, verdict
    for (size_t i = 0; i < c.widths.size(); ++i) {
      EXPECT_EQ(lines[1 + i].size(), c.widths[i]) << lines[1 + i];
    }
  }
}

}  // namespace
}  // namespace aiocheck
