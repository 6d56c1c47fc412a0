// A judged figure against its limit, with its uncertainty: whether it is
// within under the decision rule, whether it lies so near the limit that
// its uncertainty leaves the verdict in doubt (marginal), and the decimals
// that show it so that the shown value and limit agree with the verdict.
#pragma once

#include "aiocheck/expect_file.h"

namespace aiocheck {

struct FigureVerdict {
  bool within = true;
  // Nearer the limit than kNearLimit standard uncertainties.
  bool marginal = false;
  int decimals = 0;
  // The largest size the value may have and still be within, as the rule
  // applies the limit: the limit itself (simple), the limit less the
  // uncertainty (guarded), never below zero. What the charts draw as the
  // figure's acceptance band.
  double acceptance = 0;
};

// value: signed (its size is judged, as WithinLimit does); uncertainty:
// expanded (k = 2); decimals: the fewest to show, more only where these
// would show a value on the other side of the limit than its verdict.
FigureVerdict DecideFigure(double value, double uncertainty, double limit, DecisionRule rule,
                           int decimals);

}  // namespace aiocheck
