#include "aiorecords/check_marks.h"

namespace aiorecords {

std::string VerdictMarks(std::optional<bool> complete, std::optional<int64_t> marginal) {
  std::string marks;
  if (complete && !*complete) marks = "(not complete)";
  if (marginal && *marginal > 0) {
    if (!marks.empty()) marks += ' ';
    marks += "(" + std::to_string(*marginal) + " marginal)";
  }
  return marks;
}

}  // namespace aiorecords
