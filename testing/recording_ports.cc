#include "testing/recording_ports.h"

#include <iomanip>

namespace test_support {

std::ostream& operator<<(std::ostream& os, const PortAccess& access) {
  std::ios_base::fmtflags flags = os.flags();
  os << (access.is_write ? "out 0x" : "in 0x") << std::hex << access.port << " 0x"
     << int{access.value};
  os.flags(flags);
  return os;
}

void RecordingPorts::Out(uint16_t port, uint8_t value) {
  accesses_.push_back({true, port, value});
  if (inner_) inner_->Out(port, value);
}

uint8_t RecordingPorts::In(uint16_t port) {
  uint8_t value = inner_ ? inner_->In(port) : on_read ? on_read(port) : 0xFF;
  accesses_.push_back({false, port, value});
  return value;
}

uint16_t RecordingPorts::TickCount() {
  if (inner_) return inner_->TickCount();
  return on_tick ? on_tick() : 0;
}

std::vector<uint8_t> RecordingPorts::WritesTo(uint16_t port) const {
  std::vector<uint8_t> bytes;
  for (const PortAccess& a : accesses_) {
    if (a.is_write && a.port == port) bytes.push_back(a.value);
  }
  return bytes;
}

}  // namespace test_support
