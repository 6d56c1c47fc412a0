#include "report_page/history_page.h"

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
// line, so a narrow column (a sheet, a phone) breaks it into two lines.
std::string When(const std::string& when) {
  const size_t space = when.find(' ');
  if (space == std::string::npos) return Escaped(when);
  return Escaped(when.substr(0, space)) + " <span class=\"time\">" +
         Escaped(when.substr(space + 1)) + "</span>";
}

}  // namespace

std::string HistoryPage(const std::string& serial, const std::vector<HistoryCheck>& checks,
                        const std::vector<DriftFlag>& drift) {
  std::string body = "<h1>" + S(Word::kHistoryTitle) + ": <span id=\"serial\">" + Escaped(serial) +
                     "</span></h1>\n";
  body += "<section>\n<h2>" + S(Word::kHistoryChecks) +
          "</h2>\n<div class=\"wide\"><table id=\"history\">\n<thead><tr><th>" + S(Word::kCheckId) +
          "</th><th>" + S(Word::kDate) + "</th><th>" + S(Word::kVerdict) + "</th>";
  for (const trend_figures::FigureSpec& f : trend_figures::Figures()) {
    body += "<th>" + S(FigureWord(f.figure)) + " (" + S(UnitWord(f.figure)) + ")</th>";
  }
  body += "<th>" + S(Word::kConversionTime) + " (" + S(Word::kMicroseconds) +
          ")</th></tr></thead>\n<tbody>\n";
  for (const HistoryCheck& h : checks) {
    const std::string verdict = Escaped(h.verdict);
    Append(body, {"<tr><td class=\"num\">", std::to_string(h.id), "</td><td class=\"when\">",
                  When(h.when), "</td><td class=\"", verdict, "\">", verdict, "</td>"});
    for (const trend_figures::FigureSpec& f : trend_figures::Figures()) {
      Append(body, {"<td class=\"num\">", Shown(f, trend_figures::At(h.value, f.figure)), "</td>"});
    }
    Append(body, {"<td class=\"num\">", Figure(h.conversion_us, "%.2f"), "</td></tr>\n"});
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
