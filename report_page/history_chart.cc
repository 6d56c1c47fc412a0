#include "report_page/history_chart.h"

#include <algorithm>
#include <cstdio>

#include "report_page/html_text.h"

namespace report_page {
namespace {

constexpr double kWidth = 480, kHeight = 200;
constexpr double kLeft = 56, kRight = 12, kTop = 24, kBottom = 34;

std::string Number(double value, const char* format = "%.1f") {
  char text[48];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

}  // namespace

std::string HistoryChartSvg(const std::string& title, const std::string& unit,
                            const std::vector<ChartPoint>& points, std::optional<double> limit,
                            bool symmetric) {
  double low = 0, high = 0;
  for (const ChartPoint& p : points) {
    if (!p.value) continue;
    low = std::min(low, *p.value);
    high = std::max(high, *p.value);
  }
  if (limit) {
    high = std::max(high, *limit);
    if (symmetric) low = std::min(low, -*limit);
  }
  if (high - low < 1e-9) high = low + 1;
  const double margin = (high - low) * 0.08;
  low -= margin;
  high += margin;
  const double plot_w = kWidth - kLeft - kRight, plot_h = kHeight - kTop - kBottom;
  const auto x_of = [&](size_t i) {
    const auto last = static_cast<double>(points.size() - 1);
    return kLeft + (points.size() < 2 ? plot_w / 2 : plot_w * static_cast<double>(i) / last);
  };
  const auto y_of = [&](double v) { return kTop + plot_h * (high - v) / (high - low); };

  std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 " + Number(kWidth) +
                    " " + Number(kHeight) +
                    "\" role=\"img\" font-family=\"DejaVu Sans, sans-serif\" " +
                    "font-size=\"11\">\n";
  svg += "<title>" + Escaped(title) + "</title>\n";
  svg += "<text x=\"" + Number(kLeft) + "\" y=\"15\" font-weight=\"bold\">" + Escaped(title) +
         " (" + Escaped(unit) + ")</text>\n";
  svg += "<rect x=\"" + Number(kLeft) + "\" y=\"" + Number(kTop) + "\" width=\"" + Number(plot_w) +
         "\" height=\"" + Number(plot_h) + "\" fill=\"none\" stroke=\"#888\"/>\n";
  // The axis: the low and high ends and zero.
  for (const double v : {low, 0.0, high}) {
    if (v < low || v > high) continue;
    svg += "<text x=\"" + Number(kLeft - 4) + "\" y=\"" + Number(y_of(v) + 4) +
           "\" text-anchor=\"end\">" + Number(v, "%.3g") + "</text>\n";
  }
  if (limit) {
    std::vector<double> levels = {*limit};
    if (symmetric) levels.push_back(-*limit);
    for (const double level : levels) {
      svg += "<line x1=\"" + Number(kLeft) + "\" x2=\"" + Number(kLeft + plot_w) + "\" y1=\"" +
             Number(y_of(level)) + "\" y2=\"" + Number(y_of(level)) +
             "\" stroke=\"#b42318\" stroke-dasharray=\"6 4\"/>\n";
    }
  }
  std::string line;
  for (size_t i = 0; i < points.size(); ++i) {
    if (!points[i].value) continue;
    line += (line.empty() ? "" : " ") + Number(x_of(i)) + "," + Number(y_of(*points[i].value));
  }
  if (!line.empty()) {
    svg += "<polyline fill=\"none\" stroke=\"#005ac8\" stroke-width=\"1.5\" points=\"" + line +
           "\"/>\n";
  }
  for (size_t i = 0; i < points.size(); ++i) {
    if (!points[i].value) continue;
    svg += "<circle cx=\"" + Number(x_of(i)) + "\" cy=\"" + Number(y_of(*points[i].value)) +
           "\" r=\"3.5\" fill=\"" + (points[i].passed ? "#1a7f37" : "#b42318") + "\"/>\n";
  }
  if (!points.empty()) {
    svg += "<text x=\"" + Number(kLeft) + "\" y=\"" + Number(kHeight - 10) + "\">" +
           Escaped(points.front().label) + "</text>\n";
    if (points.size() > 1) {
      svg += "<text x=\"" + Number(kLeft + plot_w) + "\" y=\"" + Number(kHeight - 10) +
             "\" text-anchor=\"end\">" + Escaped(points.back().label) + "</text>\n";
    }
  }
  svg += "</svg>\n";
  return svg;
}

}  // namespace report_page
