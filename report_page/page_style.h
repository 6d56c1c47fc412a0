// The pages' one style sheet, carried inline: a screen layout that narrows
// to a phone's width, and a print layout for A4 that keeps every table row,
// the plot and the signature line whole across page breaks.
#pragma once

#include <string_view>

namespace report_page {

std::string_view PageStyle();

}  // namespace report_page
