// The picture of the D/A sweep: the wired input's reading against the D/A
// code, and the differential non-linearity of every step, drawn as SVG
// (svg_chart/). aiocheck writes it as its --plot file (behind the XML
// prolog, svg_chart::Standalone) and the check page carries the same
// element inline.
#pragma once

#include <string>

#include "transfer_plot/transfer_plot_data.h"

namespace transfer_plot {

// The picture as one <svg> element. Without a sweep, or with one the input
// does not follow, the picture says so.
std::string TransferPlotSvg(const PlotData& data);

}  // namespace transfer_plot
