// The picture of the D/A sweep: the wired input's reading against the D/A
// code, and the differential non-linearity of every step, drawn as SVG by
// PLplot.
#pragma once

#include <string>

#include "aiocheck/judging.h"

namespace aiocheck {

// False with error set when the file cannot be written. Needs the sweep
// (results.transfer); without one the picture says so.
bool DrawTransferPlot(const std::string& path, const CheckResults& results, std::string& error);

}  // namespace aiocheck
