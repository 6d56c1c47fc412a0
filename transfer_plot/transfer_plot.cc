/*
 * Draws a D/A sweep with PLplot into an SVG held in memory. TransferPlotSvg opens the memory
 * stream, DrawPlot sets up the page and draws either two stacked panels or one empty frame whose
 * title says why, and WithoutProlog cuts the finished text down for embedding. The panels share
 * the colour numbers that Colours defines. Device, output, page size and colours are set before
 * init starts the plot.
 */
#include "transfer_plot/transfer_plot.h"

#include <plplot/plstream.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace transfer_plot {
namespace {

constexpr int kWidthPixels = 900;
constexpr int kHeightPixels = 700;
constexpr PLFLT kTopCode = kCodes - 1;

void Colours(plstream& pls) {
  pls.scolbg(255, 255, 255);
  pls.scol0(1, 0, 0, 0);      // frame and labels
  pls.scol0(2, 0, 90, 200);   // the readings
  pls.scol0(3, 200, 40, 40);  // the ideal line and DNL limits
}

void TransferPanel(plstream& pls, const PlotData& d) {
  pls.col0(1);
  pls.env(0, kTopCode, 0, kTopCode, 0, 0);
  const std::string title = "D/A output to input " + std::to_string(d.dac_input);
  pls.lab("D/A code", "reading (codes)", title.c_str());
  const PLFLT ideal_x[] = {0, kTopCode};
  pls.col0(3);
  pls.line(2, ideal_x, ideal_x);
  std::vector<PLFLT> x(kCodes), y(kCodes);
  // Reads kCodes values unchecked, so sweep must hold that many. PlotDataFromReport clears follows
  // when it does not, and DrawPlot then skips this panel.
  for (int c = 0; c < kCodes; ++c) {
    x[c] = c;
    y[c] = d.sweep[c];
  }
  pls.col0(2);
  pls.line(kCodes, x.data(), y.data());
}

void DnlPanel(plstream& pls, const PlotData& d) {
  std::vector<PLFLT> x, y;
  for (size_t i = 0; i < d.dnl.size(); ++i) {
    x.push_back(d.first_code + static_cast<PLFLT>(i));
    y.push_back(d.dnl[i]);
  }
  const PLFLT limit = d.dnl_limit;
  // The axis spans at least twice the limit, so both limit lines stay inside the frame, and widens
  // for larger steps: limit 1 with a largest DNL of 3.5 and none below -2 gives -2 to 3.5.
  PLFLT low = -2 * limit, high = 2 * limit;
  for (const PLFLT v : y) {
    low = std::min(low, v);
    high = std::max(high, v);
  }
  pls.col0(1);
  pls.env(0, kTopCode, low, high, 0, 0);
  pls.lab("D/A code", "DNL (codes)", "differential non-linearity per step");
  pls.col0(3);
  for (const PLFLT level : {-limit, limit}) {
    const PLFLT lx[] = {0, kTopCode};
    const PLFLT ly[] = {level, level};
    pls.line(2, lx, ly);
  }
  pls.col0(2);
  if (!x.empty()) pls.line(static_cast<PLINT>(x.size()), x.data(), y.data());
}

void DrawPlot(plstream& pls, std::FILE* out, const PlotData& d) {
  pls.sdev("svg");
  pls.sfile(out);
  pls.spage(0, 0, kWidthPixels, kHeightPixels, 0, 0);
  Colours(pls);
  pls.ssub(1, 2);
  pls.init();
  if (d.swept && d.follows) {
    TransferPanel(pls, d);
    DnlPanel(pls, d);
  } else {
    pls.col0(1);
    pls.env(0, kTopCode, 0, kTopCode, 0, 0);
    pls.lab("D/A code", "reading (codes)",
            d.swept ? "the input does not follow the D/A output" : "no D/A sweep was made");
  }
}

}  // namespace

std::string TransferPlotSvg(const PlotData& d) {
  // Drawn into memory, so the file is written whole by the caller; PLplot
  // closes the stream when the plot ends, which completes the buffer.
  char* buffer = nullptr;
  size_t size = 0;
  std::FILE* memory = ::open_memstream(&buffer, &size);
  if (!memory) return "";
  {
    // The inner block destroys the plstream before buffer and size are read, since open_memstream
    // brings them up to date only on a flush or close.
    plstream pls;
    DrawPlot(pls, memory, d);
  }
  std::string svg(buffer, size);
  std::free(buffer);
  return svg;
}

std::string_view WithoutProlog(std::string_view svg) {
  const size_t root = svg.find("<svg");
  // The result is a view into the argument, which must outlive it; text without an <svg tag gives
  // an empty view.
  return root == std::string_view::npos ? std::string_view() : svg.substr(root);
}

}  // namespace transfer_plot
