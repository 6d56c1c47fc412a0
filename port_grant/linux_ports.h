// Access to the card's I/O ports on Linux: the kernel's ioperm grant for the
// ports the programs use, a port layer that turns every call into one in/out
// instruction, and the tick count taken from the monotonic clock.
#pragma once

#include <cstdint>

#include "platform/ports.h"

namespace port_grant {

// The programs' address tables reach from 0x200 to 0x3F8 + 3: they are
// granted 0x200..0x3FF and nothing wider.
inline constexpr uint16_t kFirstCardPort = 0x200;
inline constexpr uint16_t kCardPortCount = 0x200;

// Makes the process non-dumpable (no debugger can attach to reach the
// ports), asks the kernel for the ports, installs the Linux port layer and
// then gives up every privilege (back to the real user, or from root to the
// sudo user or nobody; no capabilities, no new privileges on exec) and the
// variables that would let a user's terminal description be read. On
// refusal, or when the privileges cannot be shed, writes one line to stderr
// naming the ports, the reason and the remedy and returns false; the caller
// then exits with status 1 before it takes the screen.
bool AcquirePortAccess(const char* program_name);

// Gives the ports back to the kernel: later port accesses fault. For a
// program that has finished with the card but still has work to do.
void ReleasePorts();

// The tick count after elapsed_ns of monotonic time: whole ticks of
// 54.925 ms, wrapping at 16 bits like the PC's time-of-day counter.
constexpr uint16_t TickCountAt(uint64_t elapsed_ns) {
  return static_cast<uint16_t>(elapsed_ns / platform::kTickNs);
}

}  // namespace port_grant
