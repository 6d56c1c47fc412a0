// A card's trend figures over its checks, as one SVG picture of one panel a
// figure: the picture the history page carries and aiorecords history --plot
// writes (behind the XML prolog). Every check is its own point, in check
// order and evenly spaced, coloured by its verdict; the local date stands
// under the first check of each day. Each check's band (its limits as it
// applied them) is a line across its slot, stepped where it changes; a
// check that did not record its band shows the limits as given, dashed and
// paler, and the legend says so.
#pragma once

#include <string>
#include <vector>

#include "report_page/history_page.h"

namespace report_page {

// checks oldest first; serial as the card gives it (escaped here).
std::string HistoryChartSvg(const std::string& serial, const std::vector<HistoryCheck>& checks);

}  // namespace report_page
