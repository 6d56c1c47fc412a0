#include "aiorecords/history_plot.h"

#include <plplot/plstream.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>

namespace aiorecords {
namespace {

constexpr int kWidthPixels = 900;
constexpr int kHeightPixels = 1100;
constexpr PLFLT kDay = 86400;

struct Panel {
  const char* title;
  const char* unit;
  std::optional<double> records::HistoryRow::*value;
  std::optional<double> records::HistoryRow::*limit;
};

constexpr Panel kPanels[] = {
    {"offset", "codes", &records::HistoryRow::offset, &records::HistoryRow::offset_limit},
    {"gain", "%", &records::HistoryRow::gain, &records::HistoryRow::gain_limit},
    {"INL", "codes", &records::HistoryRow::inl, &records::HistoryRow::inl_limit},
    {"DNL", "codes", &records::HistoryRow::dnl, &records::HistoryRow::dnl_limit},
    {"conversion time", "% off nominal", &records::HistoryRow::deviation_percent,
     &records::HistoryRow::time_limit_percent},
};

void DrawPanel(plstream& pls, const Panel& panel, const std::string& title,
               const std::vector<records::HistoryRow>& rows, PLFLT first, PLFLT last) {
  std::vector<PLFLT> x, y;
  std::optional<double> limit;
  for (const auto& row : rows) {
    if (const auto& v = row.*panel.value) {
      x.push_back(static_cast<PLFLT>(row.started_us) / 1e6);
      y.push_back(*v);
    }
    if (row.*panel.limit) limit = row.*panel.limit;
  }
  PLFLT high = limit ? *limit * 1.2 : 1;
  for (const PLFLT v : y) high = std::max(high, std::fabs(v) * 1.1);
  pls.col0(1);
  // Axis style 40: time along x, formatted by timefmt.
  pls.env(first, last, -high, high, 0, 40);
  const std::string label = std::string(panel.title) + " (" + panel.unit + ")";
  pls.lab("", label.c_str(), title.c_str());
  if (limit) {
    pls.col0(3);
    for (const PLFLT level : {-*limit, *limit}) {
      const PLFLT lx[] = {first, last};
      const PLFLT ly[] = {level, level};
      pls.line(2, lx, ly);
    }
  }
  if (x.empty()) return;
  pls.col0(2);
  pls.line(static_cast<PLINT>(x.size()), x.data(), y.data());
  pls.poin(static_cast<PLINT>(x.size()), x.data(), y.data(), 17);
}

}  // namespace

std::string HistoryPlotSvg(const std::string& serial,
                           const std::vector<records::HistoryRow>& rows) {
  if (rows.empty()) return "";
  PLFLT first = static_cast<PLFLT>(rows.front().started_us) / 1e6;
  PLFLT last = static_cast<PLFLT>(rows.back().started_us) / 1e6;
  // A day either side, so one check or checks of one hour still have room.
  first -= kDay;
  last += kDay;
  char* buffer = nullptr;
  size_t size = 0;
  std::FILE* memory = ::open_memstream(&buffer, &size);
  if (!memory) return "";
  {
    plstream pls;
    pls.sdev("svg");
    pls.sfile(memory);
    pls.spage(0, 0, kWidthPixels, kHeightPixels, 0, 0);
    pls.scolbg(255, 255, 255);
    pls.scol0(1, 0, 0, 0);      // frame and labels
    pls.scol0(2, 0, 90, 200);   // the figures
    pls.scol0(3, 200, 40, 40);  // the limits
    pls.ssub(1, static_cast<PLINT>(std::size(kPanels)));
    pls.init();
    pls.timefmt(last - first > 60 * kDay ? "%Y-%m" : "%Y-%m-%d");
    bool top = true;
    for (const Panel& panel : kPanels) {
      // The card's name heads the top panel.
      DrawPanel(pls, panel, top ? "card " + serial + ": " + panel.title : panel.title, rows, first,
                last);
      top = false;
    }
  }
  std::string svg(buffer, size);
  std::free(buffer);
  return svg;
}

}  // namespace aiorecords
