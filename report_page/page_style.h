// The pages' one style sheet, carried inline: a screen layout that narrows
// to a phone's width, and a print layout for A4 that keeps every table row,
// the plot and the signature line whole across page breaks, each table's
// heading on every sheet it runs over, and the sheets numbered.
#pragma once

#include <string>

namespace report_page {

std::string PageStyle();

}  // namespace report_page
