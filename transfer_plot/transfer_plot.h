// The picture of the D/A sweep: the wired input's reading against the D/A
// code, and the differential non-linearity of every step, drawn as SVG by
// PLplot. aiocheck writes it as its --plot file and the service report
// pages carry the same drawing inline.
#pragma once

#include <string>
#include <string_view>

#include "transfer_plot/transfer_plot_data.h"

namespace transfer_plot {

// The picture as an SVG document with its XML prolog. Without a sweep, or
// with one the input does not follow, the picture says so. Empty when
// PLplot could not draw.
std::string TransferPlotSvg(const PlotData& data);

// The <svg> element alone, for a page: the document less what comes before
// its root element (the XML declaration and the DOCTYPE).
std::string_view WithoutProlog(std::string_view svg);

}  // namespace transfer_plot
