// aiorecords' exit statuses.
#pragma once

namespace aiorecords {

inline constexpr int kExitOk = 0;
inline constexpr int kExitNothing = 1;  // nothing matched, or import refused a file
inline constexpr int kExitUsage = 2;
inline constexpr int kExitStore = 4;  // the store cannot be reached or read

}  // namespace aiorecords
