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
// under 60 mm high. Under the heading a line of legend.
constexpr int kColumns = 3;
constexpr double kWidth = 960, kFont = 16, kTitleRow = 26, kLegendRow = 22;
constexpr double kHeading = kTitleRow + kLegendRow;
constexpr double kPanelWidth = kWidth / kColumns, kPanelHeight = 131;
constexpr double kLeft = 58, kRight = 12, kTitle = 24, kDates = 32;
// A date label's room: "2027-01-05" at the label size, and a gap.
constexpr double kDateWidth = 0.62 * kFont * 10 + 12;
// A legend's sample line, and the room a character of its text takes.
constexpr double kSample = 28, kCharacter = 0.6 * kFont;

// One check of one figure: the value and the band it was judged within
// (the size the value could have and pass, as the check applied its
// limit), the band only the limit as given where the check did not record
// its own.
struct ChartPoint {
  std::optional<double> value, band;
  bool passed = true;
  bool nominal = false;
};

std::vector<ChartPoint> Points(const std::vector<HistoryCheck>& checks, const FigureSpec& f) {
  std::vector<ChartPoint> points;
  points.reserve(checks.size());
  for (const HistoryCheck& h : checks) {
    points.push_back({trend_figures::At(h.value, f.figure),
                      trend_figures::At(h.acceptance, f.figure), h.verdict == "PASS",
                      h.acceptance_nominal});
  }
  return points;
}

// The values shown: every value, zero, and every band either side of zero
// (a signed figure) or above it, with a little room so that a band stands
// clear of the frame.
svg_chart::Range Span(const std::vector<ChartPoint>& points, bool is_signed) {
  svg_chart::Range range = {0, 0};
  for (const ChartPoint& p : points) {
    if (p.value) {
      range.low = std::min(range.low, *p.value);
      range.high = std::max(range.high, *p.value);
    }
    if (p.band) {
      range.high = std::max(range.high, std::fabs(*p.band));
      if (is_signed) range.low = std::min(range.low, -std::fabs(*p.band));
    }
  }
  const double room = (range.high - range.low) * 0.05;
  if (range.high > 0) range.high += room;
  if (range.low < 0) range.low -= room;
  return svg_chart::Padded(range, 5);
}

void BandLine(svg_chart::Picture& picture, svg_chart::Point from, svg_chart::Point to,
              bool nominal) {
  picture.Line(from, to, nominal ? svg_chart::kNominalLimit : svg_chart::kLimit, nominal,
               nominal ? "band nominal" : "band");
}

// Each check's band across its own slot (either side of zero for a signed
// figure): a step where the band changes, one line over checks that share
// it.
void Bands(svg_chart::Picture& picture, const svg_chart::Panel& panel,
           const std::vector<ChartPoint>& points, bool is_signed) {
  for (size_t i = 0; i < points.size();) {
    if (!points[i].band) {
      ++i;
      continue;
    }
    size_t end = i + 1;
    while (end < points.size() && points[end].band == points[i].band &&
           points[end].nominal == points[i].nominal) {
      ++end;
    }
    const double from = panel.X(static_cast<double>(i) - 0.5);
    const double to = panel.X(static_cast<double>(end) - 0.5);
    const double band = std::fabs(*points[i].band);
    BandLine(picture, {from, panel.Y(band)}, {to, panel.Y(band)}, points[i].nominal);
    if (is_signed) {
      BandLine(picture, {from, panel.Y(-band)}, {to, panel.Y(-band)}, points[i].nominal);
    }
    i = end;
  }
}

// Whether some check of the history has a band line of this kind.
bool SomeBand(const std::vector<HistoryCheck>& checks, bool nominal) {
  return std::any_of(checks.begin(), checks.end(), [nominal](const HistoryCheck& h) {
    return h.acceptance_nominal == nominal &&
           std::any_of(h.acceptance.begin(), h.acceptance.end(),
                       [](const std::optional<double>& band) { return band.has_value(); });
  });
}

// What the band lines are, each kind named where the picture has one.
void Legend(svg_chart::Picture& picture, const std::vector<HistoryCheck>& checks) {
  const double y = kTitleRow + kFont * 0.9;
  double x = kLeft;
  const auto entry = [&](bool nominal, std::string_view words) {
    if (!SomeBand(checks, nominal)) return;
    picture.Line({x, y - kFont * 0.3}, {x + kSample, y - kFont * 0.3},
                 nominal ? svg_chart::kNominalLimit : svg_chart::kLimit, nominal);
    picture.Text({x + kSample + 6, y}, words);
    x += kSample + 6 + kCharacter * static_cast<double>(words.size()) + 24;
  };
  entry(false, Say(Word::kBandLegend));
  entry(true, Say(Word::kNominalBandLegend));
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
  const svg_chart::Box area = {cell.x + kLeft, cell.y + kTitle, cell.width - kLeft - kRight,
                               cell.height - kTitle - kDates};
  // Each check a slot of its own, the point in its middle.
  const double count = static_cast<double>(std::max<size_t>(checks.size(), 1));
  const svg_chart::Panel panel(area, {-0.5, count - 0.5}, Span(points, f.is_signed));
  panel.Frame(
      picture,
      std::string(Say(FigureWord(f.figure))) + " (" + std::string(Say(UnitWord(f.figure))) + ")",
      5);
  Bands(picture, panel, points, f.is_signed);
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
  Legend(picture, checks);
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
