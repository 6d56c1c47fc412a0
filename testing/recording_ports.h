// A port layer that records every access in order, for tests that check the
// exact bytes an operation puts on the bus. It forwards to another port layer
// (a simulated bench) or, without one, answers reads from a callback.
#pragma once

#include <cstdint>
#include <functional>
#include <ostream>
#include <vector>

#include "platform/ports.h"

namespace test_support {

struct PortAccess {
  bool is_write;
  uint16_t port;
  uint8_t value;  // written, or read back
  bool operator==(const PortAccess&) const = default;
};
inline PortAccess Out(uint16_t port, uint8_t value) {
  return {true, port, value};
}
inline PortAccess In(uint16_t port, uint8_t value) {
  return {false, port, value};
}
std::ostream& operator<<(std::ostream& os, const PortAccess& access);

class RecordingPorts : public platform::Ports {
 public:
  explicit RecordingPorts(platform::Ports* inner = nullptr) : inner_(inner) {}

  // Answers reads when there is no inner port layer; 0xFF (an empty bus) if unset.
  std::function<uint8_t(uint16_t port)> on_read;
  // Answers TickCount when there is no inner port layer; 0 if unset.
  std::function<uint16_t()> on_tick;

  void Out(uint16_t port, uint8_t value) override;
  uint8_t In(uint16_t port) override;
  uint16_t TickCount() override;

  const std::vector<PortAccess>& accesses() const { return accesses_; }
  // Only the writes, as bytes, to one port.
  std::vector<uint8_t> WritesTo(uint16_t port) const;
  void Clear() { accesses_.clear(); }

 private:
  platform::Ports* inner_;
  std::vector<PortAccess> accesses_;
};

}  // namespace test_support
