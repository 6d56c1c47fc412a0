#include "report_page/sheet_page.h"

#include <map>
#include <string_view>

#include "check_report/report.h"
#include "report_page/html_text.h"
#include "report_page/page_parts.h"
#include "report_page/page_words.h"

namespace report_page {
namespace {

std::string S(Word word) {
  return std::string(Say(word));
}

Word BenchWord(SheetBench bench) {
  switch (bench) {
    case SheetBench::kSimulated:
      return Word::kSimulatedChecks;
    case SheetBench::kAll:
      return Word::kRealAndSimulated;
    case SheetBench::kReal:
      break;
  }
  return Word::kRealChecks;
}

// A table that a phone shows as a stack of labelled cells, its headings
// given; cells are added a row at a time.
class Table {
 public:
  Table(std::string& out, std::string_view id, std::vector<std::string> headings)
      : out_(out), headings_(std::move(headings)) {
    Append(out_, {"<div class=\"wide\"><table id=\"", id, "\" class=\"stack\">\n<thead><tr>"});
    for (const std::string& heading : headings_) Append(out_, {"<th>", heading, "</th>"});
    out_ += "</tr></thead>\n<tbody>\n";
  }
  Table(const Table&) = delete;
  Table& operator=(const Table&) = delete;
  ~Table() { out_ += "</tbody></table></div>\n"; }

  // kind: the cell's class; markup already escaped.
  void Cell(std::string_view kind, std::string_view markup) {
    if (column_ == 0) out_ += "<tr>";
    Append(out_,
           {"<td class=\"", kind, "\" data-label=\"", headings_[column_], "\">", markup, "</td>"});
    if (++column_ == headings_.size()) {
      out_ += "</tr>\n";
      column_ = 0;
    }
  }

 private:
  std::string& out_;
  std::vector<std::string> headings_;
  size_t column_ = 0;
};

// The sheet's own print layout: a day of 40 checks, its counts and a few
// drifting cards on one A4 sheet, every row on one line.
constexpr std::string_view kSheetStyle = R"css(
#sheet td.when, #sheet td.num { white-space: nowrap; }
#sheet td.name { min-width: 0; }
.simulated { color: #8a4b00; }
#sheet td.not-complete { color: #5b3f9e; }
#sheet .marks { font-weight: normal; }
@media print {
  #sheet th, #sheet td, #counts th, #counts td { padding: 0 0.4mm; line-height: 1.1; }
  /* A verdict and its marks on one line: every check one line high but a
     failing one, whose first failing check breaks at its spaces where the
     sheet lacks the width (a training day's checks, each marked). */
  #sheet td.PASS, #sheet td.FAIL { white-space: nowrap; }
  .note { margin: 0.3mm 0; }
}
)css";

void CountsSection(std::string& body, const std::vector<SheetCheck>& checks) {
  Append(body, {"<section>\n<h2>", Say(Word::kSheetCounts), "</h2>\n"});
  Table table(body, "counts",
              {S(Word::kStation), S(Word::kChecks), S(Word::kPass), S(Word::kPassNotComplete),
               S(Word::kFail)});
  for (const SheetCount& c : SheetCounts(checks)) {
    table.Cell("name",
               c.station.empty() ? Say(Word::kSheetAll) : EscapedShort(c.station, kNameBytes));
    table.Cell("num", std::to_string(c.checks));
    table.Cell("num", std::to_string(c.pass));
    table.Cell("num", std::to_string(c.pass_not_complete));
    table.Cell("num", std::to_string(c.fail));
  }
}

// The verdict with what it does not cover: "PASS, not complete, 2
// marginal". A PASS that left a check out takes a colour of its own, so it
// never reads as a PASS of the whole card.
void VerdictCell(Table& table, const SheetCheck& c) {
  std::string kind = Escaped(c.verdict);
  std::string marks;
  if (c.not_complete) {
    Append(marks, {", ", Say(Word::kNotCompleteMark)});
    if (c.verdict == check_report::kPass) kind += " not-complete";  // a FAIL stays red
  }
  if (c.marginal > 0) Append(marks, {", ", std::to_string(c.marginal), " ", Say(Word::kMarginal)});
  std::string shown = Escaped(c.verdict);
  if (!marks.empty()) Append(shown, {"<span class=\"marks\">", marks, "</span>"});
  table.Cell(kind, shown);
}

}  // namespace

std::vector<SheetCount> SheetCounts(const std::vector<SheetCheck>& checks) {
  SheetCount all;
  std::map<std::string, SheetCount> by_station;
  for (const SheetCheck& c : checks) {
    SheetCount& station = by_station[c.station];
    station.station = c.station;
    for (SheetCount* count : {&all, &station}) {
      ++count->checks;
      if (c.verdict == check_report::kPass)
        ++(c.not_complete ? count->pass_not_complete : count->pass);
      if (c.verdict == check_report::kFail) ++count->fail;
    }
  }
  std::vector<SheetCount> counts = {all};
  for (auto& [name, count] : by_station) counts.push_back(count);
  return counts;
}

std::string SheetPage(const DaySheet& sheet) {
  const std::string station =
      sheet.station ? EscapedShort(*sheet.station, kNameBytes) : S(Word::kEveryStation);
  std::string body;
  Append(body, {"<h1>", Say(Word::kSheetTitle), "</h1>\n<p class=\"note\" id=\"span\">",
                Say(Word::kSheetFrom), " ", Escaped(sheet.from), " ", Say(Word::kSheetTo), " ",
                Escaped(sheet.to), "; ", Say(Word::kStation), ": <span id=\"station\">", station,
                "</span>; ", Say(BenchWord(sheet.bench)), ".</p>\n"});
  CountsSection(body, sheet.checks);
  Append(body, {"<section>\n<h2>", Say(Word::kChecks), "</h2>\n"});
  if (sheet.checks.empty()) {
    Append(body, {"<p class=\"note\">", Say(Word::kNoCheckInSpan), "</p>\n"});
  } else {
    Table table(body, "sheet",
                {S(Word::kCheckId), S(Word::kTime), S(Word::kStation), S(Word::kSerial),
                 S(Word::kVerdict), S(Word::kFirstFailing)});
    for (const SheetCheck& c : sheet.checks) {
      table.Cell("num", std::to_string(c.id));
      table.Cell("when", Escaped(c.when));
      table.Cell("name", EscapedShort(c.station, kNameBytes));
      std::string serial = c.serial ? EscapedShort(*c.serial, kNameBytes) : S(Word::kNone);
      if (c.simulated) {
        Append(serial, {" <span class=\"simulated\">(", Say(Word::kSimulatedMark), ")</span>"});
      }
      table.Cell("name", serial);
      VerdictCell(table, c);
      table.Cell("failing", EscapedShort(c.first_failing, kNameBytes));
    }
  }
  Append(body, {"</section>\n<section id=\"drift\">\n<h2>", Say(Word::kSheetDrifting), "</h2>\n"});
  if (sheet.drift.empty()) {
    Append(body, {"<p class=\"note\">", Say(Word::kNoCardDrifting), "</p>\n"});
  }
  for (const SheetDrift& card : sheet.drift) {
    Append(body, {"<h3 class=\"note\">", Say(Word::kSerial), " ",
                  EscapedShort(card.serial, kNameBytes), "</h3>\n"});
    body += DriftNotes(card.drift);
  }
  body += "</section>\n";
  return Document(S(Word::kSheetTitle) + " " + sheet.from, body, kSheetStyle);
}

}  // namespace report_page
