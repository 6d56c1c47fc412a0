// aiorecords' exit statuses, as platform/exit_status.h defines them.
#pragma once

#include "platform/exit_status.h"

namespace aiorecords {

inline constexpr int kExitOk = platform::exit_status::kSuccess;
inline constexpr int kExitNothing = platform::exit_status::service_records::kNothing;
inline constexpr int kExitUsage = platform::exit_status::kUsage;
inline constexpr int kExitRefused = platform::exit_status::service_records::kRefused;
inline constexpr int kExitStore = platform::exit_status::service_records::kNoStore;

}  // namespace aiorecords
