// Access to the card's I/O ports on Linux: the kernel's ioperm grant for the
// ports the programs use, a port layer that turns every call into one in/out
// instruction, and the tick count taken from the monotonic clock.
#pragma once

#include <cstdint>

#include "platform/ports.h"

namespace platform {

// The programs' address tables reach from 0x200 to 0x3F8 + 3: they are
// granted 0x200..0x3FF and nothing wider.
inline constexpr uint16_t kFirstCardPort = 0x200;
inline constexpr uint16_t kCardPortCount = 0x200;

// Asks the kernel for the ports, installs the Linux port layer and then
// gives up every privilege (back to the real user, no capabilities, no new
// privileges on exec). On refusal, or when the privileges cannot be shed,
// writes one line to stderr naming the ports, the reason and the remedy and
// returns false; the caller then exits with status 1 before it takes the
// screen.
bool AcquirePortAccess(const char* program_name);

// The tick count after elapsed_ns of monotonic time: whole ticks of
// 54.925 ms, wrapping at 16 bits like the PC's time-of-day counter.
constexpr uint16_t TickCountAt(uint64_t elapsed_ns) {
  return static_cast<uint16_t>(elapsed_ns / kTickNs);
}

}  // namespace platform
