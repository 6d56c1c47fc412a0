// The picture of the D/A sweep: the wired input's reading against the D/A
// code, and the differential non-linearity of every step, drawn as SVG by
// PLplot.
#pragma once

#include <string>

#include "aiocheck/judging.h"

namespace aiocheck {

// The picture as an SVG document. Needs the sweep (results.transfer);
// without one the picture says so. Empty when PLplot could not draw.
std::string TransferPlotSvg(const CheckResults& results);

}  // namespace aiocheck
