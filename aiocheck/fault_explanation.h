// Which held bits explain a D/A sweep. Each candidate (one held bit of the
// D/A output or of the comparison D/A at either level, or two where no one
// bit does) predicts the mean reading of every D/A code and the codes its
// conversions can give, for the noise measured; it explains the sweep when
// its predictions lie within what the noise leaves in the means, the
// histogram holds no code it cannot give and misses none it would give
// often, and every other input's reading is one it can give.
//
// Held bits that give the same readings on this plug all explain the sweep:
// they are all returned, so the report can say the plug cannot tell them
// apart. A candidate that needs an offset beyond the limit (a second fault)
// gives way to one that does not.
#pragma once

#include <span>
#include <vector>

#include "aiocheck/converter_model.h"
#include "aiocheck/measurements.h"

namespace aiocheck {

struct Explanation {
  std::vector<BitFault> faults;
  double offset = 0;  // the comparator's offset with them, in codes
  double score = 0;   // the mean squared residual in units of the noise left
  double cost = 0;    // the same with the log of the noise left (ranks candidates)
  double noise = 0;   // the noise of one conversion it was judged at
  // The other inputs whose readings it cannot give at the plug's voltages.
  int input_misses = 0;
};

struct SweepFit {
  double offset = 0;  // the best-fit line of the sweep: offset + slope * code
  double slope = 1;
  // The histogram and the ends fit a sound converter: no more codes missing
  // than the gain skips, no more codes at a rail than the limits allow.
  bool sound = true;
};

// reading_noise: the standard deviation of one conversion (codes).
// others: the other inputs' readings; expected: the codes the plug puts on
// them (none without expectations). A held D/A bit leaves the converter
// sound: where inputs whose expected code a fitting trial fault cannot give
// read only codes it can, the D/A bits give way to it. Empty when a sound
// converter (the line) explains the sweep as well, or when no candidate
// explains it.
std::vector<Explanation> ExplainSweep(const Measurements& m, const SweepFit& line,
                                      double reading_noise, double offset_limit,
                                      std::span<const uint16_t> others,
                                      std::span<const double> expected = {});

}  // namespace aiocheck
