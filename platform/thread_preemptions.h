// How often the kernel has taken the processor away from the calling thread
// while it could still run (its involuntary context switches). A timed
// stretch during which this count stands still ran without being preempted,
// so its length is the work's own and not the host's load.
#pragma once

#include <sys/resource.h>

#include <cstdint>

namespace platform {

inline int64_t ThreadPreemptions() {
  rusage usage{};
  if (getrusage(RUSAGE_THREAD, &usage) != 0) return 0;
  return usage.ru_nivcsw;
}

}  // namespace platform
