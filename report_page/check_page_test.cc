#include "report_page/check_page.h"

#include <gtest/gtest.h>

namespace report_page {
namespace {

// Text from outside the program, in every place a page shows it: none of
// it reaches the page as markup or as a control byte.
TEST(CheckPage, TextFromOutsideIsShownAsText) {
  check_report::Report report;
  report.program = "aiocheck-sim";
  report.version = "1.0\x1b[2J";
  report.station = "<script>x</script>";
  report.operator_name = "o'neil\" onload=\"";
  report.address = 512;
  report.range = "<u>";
  report.verdict = "FAIL";
  report.checks = {{1, "card <i>", "FAIL\"x", "a & b"}};
  report.memory.emplace();
  report.memory->serial = "<b>&\"";
  report.memory->stored_address = 512;
  const std::string page = CheckPage(report, {}, {});
  for (const char* raw : {"<script>", "<b>", "<i>", "<u>", "\x1b", "onload=\"", "FAIL\"x"}) {
    EXPECT_EQ(page.find(raw), std::string::npos) << raw;
  }
  for (const char* shown :
       {"&lt;script&gt;x&lt;/script&gt;", "&lt;b&gt;&amp;&quot;", "1.0\\x1B[2J", "card &lt;i&gt;",
        "a &amp; b", "o&#39;neil&quot; onload=&quot;", "class=\"FAIL&quot;x\""}) {
    EXPECT_NE(page.find(shown), std::string::npos) << shown;
  }
}

TEST(CheckPage, CardThatNeverAnsweredHasNoSerialAndNoFigures) {
  check_report::Report report;
  report.program = "aiocheck";
  report.address = 768;
  report.range = "unipolar";
  report.verdict = "FAIL";
  report.checks = {{1, "card answers", "FAIL", ""}};
  const std::string page =
      CheckPage(report, {}, {"bench-3", "tech", "1.0.0", "2026-12-25", std::nullopt});
  EXPECT_NE(page.find("No card answered"), std::string::npos);
  EXPECT_EQ(page.find("id=\"serial\""), std::string::npos);
  EXPECT_EQ(page.find("<svg"), std::string::npos);
  EXPECT_NE(page.find("0x300"), std::string::npos);
  EXPECT_NE(page.find("bench-3"), std::string::npos);  // what the report lacks, from the run
  EXPECT_NE(page.find("No records are available"), std::string::npos);
}

}  // namespace
}  // namespace report_page
