// The CSV row's last cells: who stored the check, when, and how it came.
#include "aiorecords/export_csv.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace aiorecords {
namespace {

// The row's cells after check_uuid (none of these holds a comma).
std::string Tail(const records::ExportRow& row) {
  std::ostringstream out;
  WriteCsvRow(out, row);
  std::string line = out.str();
  line.resize(line.size() - 2);  // CRLF
  size_t at = line.size();
  for (int cells = 0; cells < 4; ++cells) at = line.rfind(',', at - 1);
  return line.substr(at + 1);
}

TEST(ExportCsv, WhoStoredItWhenAndFromWhereComeLastAsText) {
  records::ExportRow row;
  EXPECT_EQ(Tail(row), ",,,");  // a store that does not know
  row.check.stored_by = "station7";
  row.check.stored_us = 1780000000123456;  // 2026-05-28T20:26:40.123Z
  row.check.imported_from = "/srv/in/check.json";
  row.check.spooled_by = "tech";
  EXPECT_EQ(Tail(row), "station7,2026-05-28T20:26:40.123Z,/srv/in/check.json,tech");
  // Texts from outside that a spreadsheet would take as formulas.
  row.check.stored_by = "=cmd";
  row.check.imported_from = "@SUM(A1)";
  row.check.spooled_by = "-1+1";
  EXPECT_EQ(Tail(row), "'=cmd,2026-05-28T20:26:40.123Z,'@SUM(A1),'-1+1");
}

}  // namespace
}  // namespace aiorecords
