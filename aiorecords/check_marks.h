// The marks the text commands put at the end of a check's line for what its
// verdict does not cover: "(not complete)" where a check was not run or not
// judged, "(2 marginal)" where figures lay so near their limits that their
// uncertainty leaves the verdict in doubt.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace aiorecords {

// The marks, one blank apart, or "" for a complete check with no marginal
// figure (and for a store older than the facts, which does not say).
std::string VerdictMarks(std::optional<bool> complete, std::optional<int64_t> marginal);

}  // namespace aiorecords
