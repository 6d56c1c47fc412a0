#include "report_page/history_page.h"

#include <string_view>
#include <vector>

#include "report_page/history_chart.h"
#include "report_page/html_text.h"
#include "report_page/page_parts.h"
#include "report_page/page_words.h"

namespace report_page {
namespace {

std::string S(Word word) {
  return std::string(Say(word));
}

std::string Shown(const trend_figures::FigureSpec& f, std::optional<double> value) {
  return value ? trend_figures::Shown(f, *value) : "";
}

// A check's time: the day, and the time of day with its zone kept on one
// line, so a narrow column (a sheet) breaks it into two lines; one element,
// which a phone's stacked row shows beside its label.
std::string When(const std::string& when) {
  const size_t space = when.find(' ');
  if (space == std::string::npos) return Escaped(when);
  return "<span>" + Escaped(when.substr(0, space)) + " <span class=\"time\">" +
         Escaped(when.substr(space + 1)) + "</span></span>";
}

}  // namespace

std::string HistoryPage(const std::string& serial, const std::vector<HistoryCheck>& checks,
                        const std::vector<DriftFlag>& drift) {
  std::string body = "<h1>" + S(Word::kHistoryTitle) + ": <span id=\"serial\">" + Escaped(serial) +
                     "</span></h1>\n";
  // The headings, and each cell's own label: a phone's narrow screen shows
  // a check as a stack of labelled cells instead of a row.
  std::vector<std::string> headings = {S(Word::kCheckId), S(Word::kDate), S(Word::kVerdict)};
  for (const trend_figures::FigureSpec& f : trend_figures::Figures()) {
    headings.push_back(S(FigureWord(f.figure)) + " (" + S(UnitWord(f.figure)) + ")");
  }
  headings.push_back(S(Word::kConversionTime) + " (" + S(Word::kMicroseconds) + ")");
  body += "<section>\n<h2>" + S(Word::kHistoryChecks) +
          "</h2>\n<div class=\"wide\"><table id=\"history\" class=\"stack\">\n<thead><tr>";
  for (const std::string& heading : headings) body += "<th>" + heading + "</th>";
  body += "</tr></thead>\n<tbody>\n";
  for (const HistoryCheck& h : checks) {
    const std::string verdict = Escaped(h.verdict);
    size_t column = 0;
    const auto cell = [&](std::string_view kind, const std::string& markup) {
      Append(body, {"<td class=\"", kind, "\" data-label=\"", headings[column++], "\">", markup,
                    "</td>"});
    };
    body += "<tr>";
    cell("num", std::to_string(h.id));
    cell("when", When(h.when));
    cell(verdict, verdict);
    for (const trend_figures::FigureSpec& f : trend_figures::Figures()) {
      cell("num", Shown(f, trend_figures::At(h.value, f.figure)));
    }
    cell("num", Figure(h.conversion_us, "%.2f"));
    body += "</tr>\n";
  }
  body += "</tbody></table></div>\n";
  body += DriftNotes(drift);
  body +=
      "</section>\n<section>\n<h2>" + S(Word::kHistoryCharts) + "</h2>\n<div class=\"chart\">\n";
  body += HistoryChartSvg(serial, checks);
  body += "</div>\n</section>\n";
  return Document(S(Word::kHistoryTitle) + " " + serial, body);
}

}  // namespace report_page
