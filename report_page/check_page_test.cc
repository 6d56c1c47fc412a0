#include "report_page/check_page.h"

#include <gtest/gtest.h>
#include <time.h>

#include <cstdlib>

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

// The check is named by its own id with the store's record number beside,
// or by the record number alone in a report without an id; an id from an
// imported report is text.
TEST(CheckPage, NamesTheCheckByItsIdWithItsRecordNumber) {
  check_report::Report report;
  report.verdict = "PASS";
  report.record_id = 41;
  EXPECT_NE(CheckPage(report, {}, {}).find("<dt>Record</dt><dd>41</dd>"), std::string::npos);
  report.check_id = "0b9c5a3e-5d7f-4c1e-9a65-3f1f6f0c2d11";
  const std::string page = CheckPage(report, {}, {});
  EXPECT_NE(
      page.find("<dt class=\"whole\">Check id</dt><dd class=\"whole\"><span "
                "id=\"check-id\">0b9c5a3e-5d7f-4c1e-9a65-3f1f6f0c2d11</span> (record 41)</dd>"),
      std::string::npos);
  EXPECT_EQ(page.find("<dt>Record</dt>"), std::string::npos);
  // Named once: one row, one element of that id.
  EXPECT_EQ(page.find("id=\"check-id\""), page.rfind("id=\"check-id\""));
  report.check_id = "<s>x";
  report.record_id.reset();
  EXPECT_NE(CheckPage(report, {}, {}).find("<span id=\"check-id\">&lt;s&gt;x</span></dd>"),
            std::string::npos);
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

// The status words say where a reading lies: "under" below its limit or
// its expected voltage, "over" above, "within" otherwise; a named fault
// whose reading lies within says "fault".
TEST(CheckPage, StatusWordsSayWhereTheReadingLies) {
  check_report::Report report;
  report.verdict = "FAIL";
  report.memory.emplace();
  report.transfer.emplace();
  report.transfer->follows = true;
  report.transfer->offset_codes = -6.0;  // limit 4: under
  report.transfer->gain_percent = 0.75;  // limit 0.5: over
  report.transfer->inl_codes = -0.5;     // limit 2: within
  report.limits.offset_codes = 4;
  report.limits.gain_percent = 0.5;
  report.limits.inl_codes = 2;
  report.inputs.emplace();
  report.inputs->tolerance = 0.01;
  report.inputs->judged = true;
  const double readings[][2] = {{1.0, 0.95}, {2.0, 2.05}, {3.0, 3.001}, {4.0, 4.002}};
  int64_t input = 1;
  for (const auto& r : readings) {
    check_report::InputReading reading;
    reading.input = input++;
    reading.expected = r[0];
    reading.volts = r[1];
    report.inputs->readings.push_back(reading);
  }
  check_report::InputFault moving;
  moving.kind = "moving";
  moving.input = 4;
  report.inputs->faults.push_back(moving);
  const std::string page = CheckPage(report, {}, {});
  const auto row_status = [&page](const std::string& start) {
    const size_t row = page.find(start);
    if (row == std::string::npos) return std::string("no row ") + start;
    const size_t end = page.find("</tr>", row);
    const size_t cell = page.rfind("<td class=\"", end);
    return page.substr(cell, end - cell);
  };
  EXPECT_EQ(row_status("<tr><td>Offset"), "<td class=\"under\">under</td>");
  EXPECT_EQ(row_status("<tr><td>Gain"), "<td class=\"over\">over</td>");
  EXPECT_EQ(row_status("<tr><td>INL"), "<td class=\"within\">within</td>");
  const std::string cells[] = {"<td class=\"under\">under</td>", "<td class=\"over\">over</td>",
                               "<td class=\"within\">within</td>",
                               "<td class=\"fault\">fault</td>"};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(row_status("<tr><td class=\"num\">" + std::to_string(i + 1) +
                         "</td><td class=\"num\">" + std::to_string(i + 1) + ".000"),
              cells[i])
        << "input " << i + 1;
  }
}

// Inside a sentence the page's words are in lower case.
TEST(CheckPage, DriftNotesAreInSentenceCase) {
  const std::string notes = DriftNotes({{"offset", "codes", 1, 12, 0.25, 3.0, 2.75, 4.0}});
  EXPECT_NE(notes.find("(check 1 &#8594; 12, +2.750 codes; limit 4.000)"), std::string::npos)
      << notes;
}

// A check of a simulated card is a training record: its page says so at
// its top and on every printed sheet, and has no place for a signature; a
// real card's check has the signature and no such words.
TEST(CheckPage, ASimulatedCardsPageIsATrainingRecord) {
  const std::string words = "Simulated card: training record, not a service record";
  for (const bool simulated : {true, false}) {
    check_report::Report report;
    report.program = simulated ? "aiocheck-sim" : "aiocheck";
    report.verdict = "PASS";
    const std::string page = CheckPage(report, {}, {});
    EXPECT_EQ(
        page.find("<p class=\"training\" id=\"training\">" + words + "</p>") != std::string::npos,
        simulated);
    EXPECT_EQ(page.find("@top-center { content: \"" + words) != std::string::npos, simulated);
    EXPECT_EQ(page.find("class=\"sign\"") == std::string::npos, simulated);
  }
}

// The report's own word on a simulated card decides over the program's name.
TEST(CheckPage, TheReportsSimulatedFlagDecides) {
  check_report::Report report;
  report.program = "aiocheck-sim";
  report.verdict = "PASS";
  report.simulated = false;
  EXPECT_EQ(CheckPage(report, {}, {}).find("id=\"training\""), std::string::npos);
  report.program = "aiocheck";
  report.simulated = true;
  EXPECT_NE(CheckPage(report, {}, {}).find("id=\"training\""), std::string::npos);
}

// The page names the check by the id its report carries, as text.
TEST(CheckPage, NamesTheCheckByItsId) {
  check_report::Report report;
  report.verdict = "PASS";
  EXPECT_EQ(CheckPage(report, {}, {}).find("id=\"check-id\""), std::string::npos);
  report.check_id = "0f1e2d3c-<b>";
  EXPECT_NE(CheckPage(report, {}, {}).find("<span id=\"check-id\">0f1e2d3c-&lt;b&gt;</span>"),
            std::string::npos);
}

// A redacted check's page says that its customer and note were removed, by
// whom and when, the name as text; a check never redacted has no such line.
TEST(CheckPage, ARedactedCheckSaysWhoRemovedItsCustomerAndNote) {
  setenv("TZ", "UTC", 1);
  tzset();
  check_report::Report report;
  report.verdict = "PASS";
  report.order = "WO-5";
  EXPECT_EQ(CheckPage(report, {}, {}).find("removed"), std::string::npos);
  RunFacts stored;
  stored.redacted_by = "<b>o'wner";
  stored.redacted_us = 1'767'225'600'000'000;  // 2026-01-01 00:00:00 UTC
  const std::string page = CheckPage(report, {}, stored);
  EXPECT_NE(page.find("<dt class=\"whole\">Order</dt><dd class=\"whole\"><span "
                      "id=\"order\">WO-5</span></dd>\n<dt class=\"whole\">Customer and "
                      "note</dt><dd class=\"whole\"><span id=\"redacted\">removed by "
                      "&lt;b&gt;o&#39;wner at 2026-01-01 00:00:00 UTC</span></dd>"),
            std::string::npos)
      << page;
  EXPECT_EQ(page.find("<b>"), std::string::npos);
  unsetenv("TZ");
  tzset();
}

}  // namespace
}  // namespace report_page
