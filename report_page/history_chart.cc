#include "report_page/history_chart.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "report_page/html_text.h"
#include "report_page/page_words.h"
#include "svg_chart/svg_chart.h"

namespace report_page {
namespace {

using trend_figures::FigureSpec;

// Three columns of panels, two rows, sized for the page's print: across the
// sheet's width (186 mm) the labels print at about 9 pt and the picture is
// under 60 mm high.
constexpr int kColumns = 3;
constexpr double kWidth = 960, kFont = 16, kHeading = 26;
constexpr double kPanelWidth = kWidth / kColumns, kPanelHeight = 142;
constexpr double kLeft = 58, kRight = 12, kTitle = 24, kDates = 32;
// A date label's room: "2027-01-05" at the label size, and a gap.
constexpr double kDateWidth = 0.62 * kFont * 10 + 12;

// One check of one figure: the value and the limit it was judged against
// (a limit per point, since a check's limits are its expect file's).
struct ChartPoint {
  std::optional<double> value, limit;
  bool passed = true;
};

std::vector<ChartPoint> Points(const std::vector<HistoryCheck>& checks, const FigureSpec& f) {
  std::vector<ChartPoint> points;
  points.reserve(checks.size());
  for (const HistoryCheck& h : checks) {
    points.push_back({trend_figures::At(h.value, f.figure), trend_figures::At(h.limit, f.figure),
                      h.verdict == "PASS"});
  }
  return points;
}

// The values shown: every value, zero, and the newest limit either side of
// zero (a signed figure) or above it, with a little room so that a limit
// stands clear of the frame.
svg_chart::Range Span(const std::vector<ChartPoint>& points, std::optional<double> limit,
                      bool is_signed) {
  svg_chart::Range range = {0, 0};
  for (const ChartPoint& p : points) {
    if (!p.value) continue;
    range.low = std::min(range.low, *p.value);
    range.high = std::max(range.high, *p.value);
  }
  if (limit) {
    range.high = std::max(range.high, std::fabs(*limit));
    if (is_signed) range.low = std::min(range.low, -std::fabs(*limit));
  }
  const double room = (range.high - range.low) * 0.05;
  if (range.high > 0) range.high += room;
  if (range.low < 0) range.low -= room;
  return svg_chart::Padded(range, 5);
}

// The local date of a check: the first ten characters of its time shown.
std::string Day(const HistoryCheck& check) {
  return check.when.substr(0, 10);
}

void DateAxis(svg_chart::Picture& picture, const svg_chart::Panel& panel,
              const std::vector<HistoryCheck>& checks) {
  const svg_chart::Box& a = panel.area();
  const double bottom = a.y + a.height;
  double last_label = -kDateWidth * 2;
  for (size_t i = 0; i < checks.size(); ++i) {
    if (i > 0 && Day(checks[i]) == Day(checks[i - 1])) continue;
    const double x = panel.X(static_cast<double>(i));
    picture.Line({x, bottom}, {x, bottom + kFont * 0.35}, svg_chart::kFrame);
    // A day's date where it has room; its tick marks it anyway.
    const double centre =
        std::clamp(x, a.x + kDateWidth / 2 - 6, a.x + a.width - kDateWidth / 2 + 6);
    if (centre - last_label < kDateWidth) continue;
    picture.Text({centre, bottom + kFont * 1.3}, Escaped(Day(checks[i])),
                 svg_chart::Anchor::kMiddle);
    last_label = centre;
  }
}

void FigurePanel(svg_chart::Picture& picture, svg_chart::Box cell, const FigureSpec& f,
                 const std::vector<HistoryCheck>& checks) {
  const std::vector<ChartPoint> points = Points(checks, f);
  // The newest limit, which the drift is judged against too.
  std::optional<double> limit;
  for (const ChartPoint& p : points) {
    if (p.limit) limit = p.limit;
  }
  const svg_chart::Box area = {cell.x + kLeft, cell.y + kTitle, cell.width - kLeft - kRight,
                               cell.height - kTitle - kDates};
  // Each check a slot of its own, the point in its middle.
  const double count = static_cast<double>(std::max<size_t>(checks.size(), 1));
  const svg_chart::Panel panel(area, {-0.5, count - 0.5}, Span(points, limit, f.is_signed));
  panel.Frame(
      picture,
      std::string(Say(FigureWord(f.figure))) + " (" + std::string(Say(UnitWord(f.figure))) + ")",
      5);
  if (limit) {
    panel.Level(picture, std::fabs(*limit), svg_chart::kLimit);
    if (f.is_signed) panel.Level(picture, -std::fabs(*limit), svg_chart::kLimit);
  }
  std::vector<svg_chart::Point> line;
  for (size_t i = 0; i < points.size(); ++i) {
    if (points[i].value) line.push_back(panel.At(static_cast<double>(i), *points[i].value));
  }
  picture.Polyline(line, svg_chart::kData);
  for (size_t i = 0; i < points.size(); ++i) {
    if (!points[i].value) continue;
    picture.Dot(panel.At(static_cast<double>(i), *points[i].value), 3.5,
                points[i].passed ? svg_chart::kPass : svg_chart::kFail);
  }
  DateAxis(picture, panel, checks);
}

}  // namespace

std::string HistoryChartSvg(const std::string& serial, const std::vector<HistoryCheck>& checks) {
  const auto& figures = trend_figures::Figures();
  const size_t rows = (figures.size() + kColumns - 1) / kColumns;
  const std::string heading = std::string(Say(Word::kHistoryTitle)) + ": " + Escaped(serial);
  svg_chart::Picture picture({kWidth, kHeading + static_cast<double>(rows) * kPanelHeight}, kFont,
                             heading);
  picture.Text({kLeft, kFont * 1.2}, heading, svg_chart::Anchor::kStart, true);
  for (size_t i = 0; i < figures.size(); ++i) {
    const size_t row = i / kColumns, column = i % kColumns;
    const svg_chart::Box cell = {static_cast<double>(column) * kPanelWidth,
                                 kHeading + static_cast<double>(row) * kPanelHeight, kPanelWidth,
                                 kPanelHeight};
    FigurePanel(picture, cell, figures[i], checks);
  }
  return picture.Element();
}

}  // namespace report_page
