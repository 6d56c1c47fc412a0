// The history's picture: each check a point of its own in check order,
// whatever its time; the date under the first check of each day only; a
// check that did not measure a figure keeps its slot; outside text as text.
#include "report_page/history_chart.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "report_page/history_page.h"

namespace report_page {
namespace {

HistoryCheck Check(int64_t id, const std::string& when, double offset, const char* verdict) {
  HistoryCheck h;
  h.id = id;
  h.when = when;
  h.verdict = verdict;
  trend_figures::At(h.value, trend_figures::Figure::kOffset) = offset;
  trend_figures::At(h.limit, trend_figures::Figure::kOffset) = 4;
  return h;
}

// The first panel's part of the picture (offset), up to the second's title.
std::string OffsetPanel(const std::string& svg) {
  const size_t begin = svg.find(">Offset (codes)<");
  const size_t end = svg.find(">Gain (%)<");
  return svg.substr(begin, end - begin);
}

// Read by hand rather than with std::regex, whose code GCC 12 warns about
// (-Wmaybe-uninitialized) in the sanitizers' optimised build.
std::vector<double> DotXs(const std::string& part) {
  std::vector<double> xs;
  const std::string dot = "<circle cx=\"";
  for (size_t at = part.find(dot); at != std::string::npos; at = part.find(dot, at + 1)) {
    const size_t begin = at + dot.size();
    const size_t end = part.find_first_not_of("0123456789.", begin);
    if (end != begin && end != std::string::npos && part[end] == '"') {
      xs.push_back(std::stod(part.substr(begin, end - begin)));
    }
  }
  return xs;
}

// The texts of the form >YYYY-MM-DD</text>.
std::vector<std::string> Dates(const std::string& part) {
  std::vector<std::string> dates;
  const std::string close = "</text>";
  const std::string form = ">0000-00-00";
  for (size_t at = part.find(close); at != std::string::npos; at = part.find(close, at + 1)) {
    if (at < form.size()) continue;
    const std::string text = part.substr(at - form.size(), form.size());
    bool matches = true;
    for (size_t i = 0; i < form.size(); ++i) {
      const bool digit = text[i] >= '0' && text[i] <= '9';
      matches = matches && (form[i] == '0' ? digit : text[i] == form[i]);
    }
    if (matches) dates.push_back(text.substr(1));
  }
  return dates;
}

TEST(HistoryChart, EveryCheckIsItsOwnPointInCheckOrder) {
  // Three checks within a second, then one two days later.
  const std::vector<HistoryCheck> checks = {Check(1, "2027-01-05 10:00:00 UTC", 0.5, "PASS"),
                                            Check(2, "2027-01-05 10:00:00 UTC", 1.0, "PASS"),
                                            Check(3, "2027-01-05 10:00:01 UTC", 1.5, "FAIL"),
                                            Check(4, "2027-01-07 08:00:00 UTC", 2.0, "PASS")};
  const std::string panel = OffsetPanel(HistoryChartSvg("VX0001", checks));
  const std::vector<double> xs = DotXs(panel);
  ASSERT_EQ(xs.size(), 4u);
  for (size_t i = 1; i < xs.size(); ++i) {
    EXPECT_GT(xs[i] - xs[i - 1], 20) << i;  // evenly spaced, not by time
    EXPECT_NEAR(xs[i] - xs[i - 1], xs[1] - xs[0], 0.02) << i;
  }
  EXPECT_EQ(Dates(panel), (std::vector<std::string>{"2027-01-05", "2027-01-07"}));
  // The failed check's point is coloured as a failure, the others not.
  EXPECT_EQ(panel.find("fill=\"#b42318\""), panel.rfind("fill=\"#b42318\""));
}

TEST(HistoryChart, DatesThatWouldOverlapAreLeftOutTheirTicksStay) {
  // A check a day for sixty days: far more days than a panel has room for.
  std::vector<HistoryCheck> checks;
  for (int day = 1; day <= 60; ++day) {
    char when[40];
    std::snprintf(when, sizeof when, "2027-%02d-%02d 09:00:00 UTC", day <= 31 ? 1 : 2,
                  day <= 31 ? day : day - 31);
    checks.push_back(Check(day, when, 0.1 * day, "PASS"));
  }
  const std::string panel = OffsetPanel(HistoryChartSvg("VX0001", checks));
  const std::vector<std::string> dates = Dates(panel);
  ASSERT_GE(dates.size(), 2u);
  EXPECT_LE(dates.size(), 5u);
  EXPECT_EQ(dates.front(), "2027-01-01");
  EXPECT_EQ(DotXs(panel).size(), 60u);
}

TEST(HistoryChart, AnUnmeasuredFigureKeepsItsCheckSlot) {
  std::vector<HistoryCheck> checks = {Check(1, "2027-01-05 10:00:00 UTC", 0.5, "PASS"),
                                      Check(2, "2027-01-05 11:00:00 UTC", 1.0, "FAIL"),
                                      Check(3, "2027-01-05 12:00:00 UTC", 1.5, "PASS")};
  const std::vector<double> all = DotXs(OffsetPanel(HistoryChartSvg("VX0001", checks)));
  trend_figures::At(checks[1].value, trend_figures::Figure::kOffset).reset();
  const std::vector<double> some = DotXs(OffsetPanel(HistoryChartSvg("VX0001", checks)));
  ASSERT_EQ(some.size(), 2u);
  EXPECT_EQ(some[0], all[0]);
  EXPECT_EQ(some[1], all[2]);
}

// A number attribute of the element that starts at at ("cx", "y1").
double Attribute(const std::string& svg, size_t at, const std::string& name) {
  const std::string key = " " + name + "=\"";
  const size_t begin = svg.find(key, at) + key.size();
  return std::stod(svg.substr(begin, svg.find('"', begin) - begin));
}

struct BandLine {
  double x1, x2, y;
  bool nominal, dashed;
};

// The band lines of a panel's part of the picture.
std::vector<BandLine> Bands(const std::string& part) {
  std::vector<BandLine> bands;
  const std::string line = "<line class=\"band";
  for (size_t at = part.find(line); at != std::string::npos; at = part.find(line, at + 1)) {
    const std::string element = part.substr(at, part.find("/>", at) - at);
    bands.push_back({Attribute(part, at, "x1"), Attribute(part, at, "x2"),
                     Attribute(part, at, "y1"),
                     element.find("class=\"band nominal\"") != std::string::npos,
                     element.find("stroke-dasharray") != std::string::npos});
    EXPECT_EQ(Attribute(part, at, "y1"), Attribute(part, at, "y2"));
  }
  return bands;
}

struct DotAt {
  double x, y;
};
std::vector<DotAt> Dots(const std::string& part) {
  std::vector<DotAt> dots;
  for (size_t at = part.find("<circle"); at != std::string::npos;
       at = part.find("<circle", at + 1)) {
    dots.push_back({Attribute(part, at, "cx"), Attribute(part, at, "cy")});
  }
  return dots;
}

std::string InlPanel(const std::string& svg) {
  const size_t begin = svg.find(">INL (codes)<");
  return svg.substr(begin, svg.find(">DNL (codes)<") - begin);
}

// Each check is drawn against the band it was judged within, not the
// limit as given: a passing INL of 2.3 against a limit of 2 widened by the
// sweep's margins to 2.525 lies inside its own band. A check stored without
// its band shows the limit as given, dashed and marked in the legend.
TEST(HistoryChart, EachCheckPlotsAgainstItsOwnBand) {
  using trend_figures::Figure;
  struct Drawn {
    double inl, band;
    bool nominal;
  };
  const Drawn drawn[] = {
      {1.5, 2.0, true}, {2.3, 2.525, false}, {-2.4, 2.6, false}, {2.4, 2.6, false}};
  std::vector<HistoryCheck> checks;
  for (const Drawn& d : drawn) {
    HistoryCheck h =
        Check(static_cast<int64_t>(checks.size() + 1), "2027-01-05 10:00:00 UTC", 0, "PASS");
    trend_figures::At(h.value, Figure::kInl) = d.inl;
    trend_figures::At(h.limit, Figure::kInl) = 2.0;
    trend_figures::At(h.acceptance, Figure::kInl) = d.band;
    h.acceptance_nominal = d.nominal;
    checks.push_back(h);
  }
  const std::string svg = HistoryChartSvg("VX0001", checks);
  const std::string panel = InlPanel(svg);
  const std::vector<DotAt> dots = Dots(panel);
  const std::vector<BandLine> bands = Bands(panel);
  ASSERT_EQ(dots.size(), std::size(drawn));
  // One line each side of zero for each run of checks sharing a band.
  EXPECT_EQ(bands.size(), 6u);
  for (size_t i = 0; i < dots.size(); ++i) {
    std::vector<BandLine> own;
    for (const BandLine& b : bands) {
      if (b.x1 < dots[i].x && dots[i].x < b.x2) own.push_back(b);
    }
    ASSERT_EQ(own.size(), 2u) << i;
    // Within its band: between its two lines (y grows downwards).
    EXPECT_GT(dots[i].y, std::min(own[0].y, own[1].y)) << i;
    EXPECT_LT(dots[i].y, std::max(own[0].y, own[1].y)) << i;
    for (const BandLine& b : own) {
      EXPECT_EQ(b.nominal, drawn[i].nominal) << i;
      EXPECT_EQ(b.dashed, drawn[i].nominal) << i;
    }
  }
  // The widened band lies beyond the nominal one: 2.3 would plot over 2.
  const auto top = [&](size_t i) {
    double y = 1e9;
    for (const BandLine& b : bands) {
      if (b.x1 < dots[i].x && dots[i].x < b.x2) y = std::min(y, b.y);
    }
    return y;
  };
  EXPECT_LT(top(1), top(0));
  EXPECT_LT(dots[1].y, top(0));
  // The legend names each kind of line the picture has, and no other.
  const std::string own = "each check's limits as it applied them";
  EXPECT_NE(svg.find("nominal limits only"), std::string::npos);
  EXPECT_NE(svg.find(own), std::string::npos);
  const std::vector<HistoryCheck> nominal_only(checks.begin(), checks.begin() + 1);
  EXPECT_EQ(HistoryChartSvg("VX0001", nominal_only).find(own), std::string::npos);
  checks.erase(checks.begin());
  EXPECT_EQ(HistoryChartSvg("VX0001", checks).find("nominal limits only"), std::string::npos);
}

TEST(HistoryChart, TheSerialIsText) {
  const std::string svg =
      HistoryChartSvg("<b>&\"\x1b", {Check(1, "2027-01-05 10:00:00 UTC", 0.5, "PASS")});
  EXPECT_EQ(svg.find("<b>"), std::string::npos);
  EXPECT_EQ(svg.find('\x1b'), std::string::npos);
  EXPECT_NE(svg.find("&lt;b&gt;&amp;&quot;\\x1B"), std::string::npos);
  EXPECT_EQ(svg.rfind("<svg", 0), 0u);  // the element alone: a page carries it as it is
}

}  // namespace
}  // namespace report_page
