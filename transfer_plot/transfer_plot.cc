#include "transfer_plot/transfer_plot.h"

#include <algorithm>
#include <vector>

#include "svg_chart/svg_chart.h"

namespace transfer_plot {
namespace {

// Sized for the check page's print: a picture 85 mm wide, its labels just
// over 8 pt, its height 41 mm. The two panels share the code axis under the
// lower one, so between them is only the lower one's title.
constexpr double kFont = 20;
// Room left of the panels for a level of six characters ("-10000").
constexpr double kLeft = 84, kRight = 14, kTop = 30, kPanelHeight = 88, kGap = 34, kBottom = 50;
constexpr svg_chart::Size kSize = {600, kTop + 2 * kPanelHeight + kGap + kBottom};
constexpr double kTopCode = kCodes - 1;

svg_chart::Box Area(int panel) {
  return {kLeft, kTop + panel * (kPanelHeight + kGap), kSize.width - kLeft - kRight, kPanelHeight};
}

void CodeAxis(svg_chart::Picture& picture, const svg_chart::Panel& panel) {
  panel.XSteps(picture, 5);
  const svg_chart::Box& a = panel.area();
  picture.Text({a.x + a.width, a.y + a.height + kFont * 2.3}, "D/A code", svg_chart::Anchor::kEnd);
}

void TransferPanel(svg_chart::Picture& picture, const PlotData& d) {
  const svg_chart::Panel panel(Area(0), {0, kTopCode}, {0, kTopCode});
  panel.Frame(picture, "D/A output to input " + std::to_string(d.dac_input) + ": reading (codes)",
              5);
  picture.Line(panel.At(0, 0), panel.At(kTopCode, kTopCode), svg_chart::kLimit, true);
  std::vector<svg_chart::Point> points;
  points.reserve(kCodes);
  for (int c = 0; c < kCodes; ++c) points.push_back(panel.At(c, d.sweep[c]));
  picture.Polyline(points, svg_chart::kData);
}

void DnlPanel(svg_chart::Picture& picture, const PlotData& d) {
  const double limit = d.dnl_limit;
  svg_chart::Range range = {-2 * limit, 2 * limit};
  for (const double v : d.dnl) {
    range.low = std::min(range.low, v);
    range.high = std::max(range.high, v);
  }
  const svg_chart::Panel panel(Area(1), {0, kTopCode}, svg_chart::Padded(range, 5));
  panel.Frame(picture, "differential non-linearity per step (codes)", 5);
  panel.Level(picture, limit, svg_chart::kLimit);
  panel.Level(picture, -limit, svg_chart::kLimit);
  std::vector<svg_chart::Point> points;
  points.reserve(d.dnl.size());
  for (size_t i = 0; i < d.dnl.size(); ++i) {
    points.push_back(panel.At(d.first_code + static_cast<double>(i), d.dnl[i]));
  }
  picture.Polyline(points, svg_chart::kData);
  CodeAxis(picture, panel);
}

}  // namespace

std::string TransferPlotSvg(const PlotData& d) {
  svg_chart::Picture picture(kSize, kFont, "D/A sweep");
  if (d.swept && d.follows) {
    TransferPanel(picture, d);
    DnlPanel(picture, d);
  } else {
    const svg_chart::Panel panel(Area(0), {0, kTopCode}, {0, kTopCode});
    panel.Frame(picture,
                d.swept ? "the input does not follow the D/A output" : "no D/A sweep was made", 5);
    CodeAxis(picture, panel);
  }
  return picture.Element();
}

}  // namespace transfer_plot
