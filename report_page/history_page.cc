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

struct Column {
  Word name;
  std::optional<double> HistoryCheck::*value;
  std::optional<double> HistoryCheck::*limit;
  const char* format;
  Word unit;
  bool symmetric;  // signed figure with limits either side
};

constexpr Column kColumns[] = {
    {Word::kOffset, &HistoryCheck::offset, &HistoryCheck::offset_limit, "%+.2f", Word::kCodes,
     true},
    {Word::kGain, &HistoryCheck::gain, &HistoryCheck::gain_limit, "%+.3f", Word::kPercent, true},
    {Word::kInl, &HistoryCheck::inl, &HistoryCheck::inl_limit, "%+.2f", Word::kCodes, true},
    {Word::kDnl, &HistoryCheck::dnl, &HistoryCheck::dnl_limit, "%+.2f", Word::kCodes, true},
    {Word::kDeviation, &HistoryCheck::deviation_percent, &HistoryCheck::time_limit_percent, "%+.1f",
     Word::kPercent, true},
};

// The newest check's limit, which the drift is judged against too.
std::optional<double> NewestLimit(const std::vector<HistoryCheck>& checks,
                                  std::optional<double> HistoryCheck::*limit) {
  for (auto it = checks.rbegin(); it != checks.rend(); ++it) {
    if ((*it).*limit) return (*it).*limit;
  }
  return std::nullopt;
}

}  // namespace

std::string HistoryPage(const std::string& serial, const std::vector<HistoryCheck>& checks,
                        const std::vector<DriftFlag>& drift) {
  std::string body = "<h1>" + S(Word::kHistoryTitle) + ": <span id=\"serial\">" + Escaped(serial) +
                     "</span></h1>\n";
  body += "<section>\n<h2>" + S(Word::kHistoryChecks) +
          "</h2>\n<div class=\"wide\"><table id=\"history\">\n<thead><tr><th>" + S(Word::kCheckId) +
          "</th><th>" + S(Word::kDate) + "</th><th>" + S(Word::kVerdict) + "</th>";
  for (const Column& c : kColumns) {
    body += "<th>" + S(c.name) + " (" + S(c.unit) + ")</th>";
  }
  body += "<th>" + S(Word::kConversionTime) + " (" + S(Word::kMicroseconds) +
          ")</th></tr></thead>\n<tbody>\n";
  for (const HistoryCheck& h : checks) {
    const std::string verdict = Escaped(h.verdict);
    Append(body, {"<tr><td class=\"num\">", std::to_string(h.id), "</td><td>", Escaped(h.when),
                  "</td><td class=\"", verdict, "\">", verdict, "</td>"});
    for (const Column& c : kColumns) {
      Append(body, {"<td class=\"num\">", Figure(h.*(c.value), c.format), "</td>"});
    }
    Append(body, {"<td class=\"num\">", Figure(h.conversion_us, "%.2f"), "</td></tr>\n"});
  }
  body += "</tbody></table></div>\n";
  body += DriftNotes(drift);
  body += "</section>\n<section>\n<h2>" + S(Word::kHistoryCharts) + "</h2>\n<div class=\"pair\">\n";
  for (const Column& c : kColumns) {
    std::vector<ChartPoint> points;
    points.reserve(checks.size());
    for (const HistoryCheck& h : checks) {
      points.push_back({h.when.substr(0, 10), h.*(c.value), h.verdict == "PASS"});
    }
    body +=
        "<div class=\"chart\">" +
        HistoryChartSvg(S(c.name), S(c.unit), points, NewestLimit(checks, c.limit), c.symmetric) +
        "</div>\n";
  }
  body += "</div>\n</section>\n";
  return Document(S(Word::kHistoryTitle) + " " + serial, body);
}

}  // namespace report_page
