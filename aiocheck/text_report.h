// The report on standard output: a heading, one line per check with PASS,
// FAIL, SKIP or LIST and its evidence, and the verdict line.
#pragma once

#include <iosfwd>

#include "aiocheck/judging.h"

namespace aiocheck {

void WriteReport(std::ostream& out, const CheckResults& results);

}  // namespace aiocheck
