// A card's figures over time against their limits, as SVG drawn by PLplot
// (the library aiocheck draws its plot with): one panel a figure (offset,
// gain, INL, DNL, the conversion time's deviation), each check a point,
// the newest limit as lines either side of 0.
#pragma once

#include <string>
#include <vector>

#include "records/queries.h"

namespace aiorecords {

// The picture as an SVG document; empty when PLplot could not draw.
std::string HistoryPlotSvg(const std::string& serial, const std::vector<records::HistoryRow>& rows);

}  // namespace aiorecords
