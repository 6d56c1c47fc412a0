// The port and tick contract: single-byte accesses to the processor's I/O
// port space (the ISA bus) and the 16-bit timer tick count that rises about
// 18.2065 times a second. Every call is exactly one bus cycle, in program
// order: nothing is merged, repeated, cached or reordered, because the card
// counts and latches every write.
#pragma once

#include <cstdint>

namespace platform {

class Ports {
 public:
  virtual ~Ports() = default;
  virtual void Out(uint16_t port, uint8_t value) = 0;
  virtual uint8_t In(uint16_t port) = 0;
  virtual uint16_t TickCount() = 0;
};

// One tick of the PC's time-of-day counter, in nanoseconds.
inline constexpr uint64_t kTickNs = 54'925'000;

// The ports the contract's operations act on, or none. Not owned.
void InstallPorts(Ports* ports);
Ports* InstalledPorts();

namespace detail {
extern Ports* installed_ports;
}  // namespace detail

}  // namespace platform

inline void PortOut(uint16_t port, uint8_t value) {
  platform::detail::installed_ports->Out(port, value);
}
inline uint8_t PortIn(uint16_t port) {
  return platform::detail::installed_ports->In(port);
}
inline uint16_t TickCount() {
  return platform::detail::installed_ports->TickCount();
}
