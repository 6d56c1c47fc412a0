// The report as JSON, for scripts and production records: the rows of the
// text report and every figure behind them.
#pragma once

#include <string>

#include "aiocheck/judging.h"

namespace aiocheck {

// The whole report as one JSON document (indented, with a final line end).
std::string ReportJson(const CheckResults& results, const std::string& program);

}  // namespace aiocheck
