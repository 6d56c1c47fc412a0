#include "sim/isa_bus.h"

#include <algorithm>
#include <chrono>
#include <stdexcept>

namespace sim {
namespace {

uint64_t MonotonicNs() {
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                   std::chrono::steady_clock::now().time_since_epoch())
                                   .count());
}

}  // namespace

IsaBus::IsaBus(uint64_t cycle_ns, platform::VirtualClock& clock)
    : cycle_ns_(cycle_ns), clock_(&clock), paced_(false) {}

IsaBus::IsaBus(uint64_t cycle_ns)
    : cycle_ns_(cycle_ns), clock_(nullptr), paced_(cycle_ns > 0), origin_ns_(MonotonicNs()) {}

void IsaBus::Out(uint16_t port, uint8_t value) {
  if (paced_) access_ns_ = WallNs();
  const Decode decode = table_[port & kPortMask];
  if (decode.device) [[likely]] {
    if (decode.shared) [[unlikely]] {
      WriteShared(port, value);
    } else {
      decode.device->Write(decode.offset, value);
    }
  }
  FinishAccess(true, port, value);
}

uint8_t IsaBus::In(uint16_t port) {
  if (paced_) access_ns_ = WallNs();
  const Decode decode = table_[port & kPortMask];
  uint8_t value = 0xFF;  // nothing drives the bus: the pull-ups read high
  if (decode.device) [[likely]] {
    value = decode.shared ? ReadShared(port) : decode.device->Read(decode.offset);
  }
  FinishAccess(false, port, value);
  return value;
}

uint16_t IsaBus::TickCount() {
  if (!clock_) return static_cast<uint16_t>(WallNs() / platform::kTickNs);
  // A loop that only watches the tick count would wait for ever on a clock
  // that nothing moves: a second look at an unchanged clock jumps it to the
  // next tick edge, which is what that loop would have seen.
  if (clock_->now_ns == last_tick_poll_ns_) {
    clock_->now_ns = (clock_->now_ns / platform::kTickNs + 1) * platform::kTickNs;
  }
  last_tick_poll_ns_ = clock_->now_ns;
  return static_cast<uint16_t>(clock_->now_ns / platform::kTickNs);
}

void IsaBus::Attach(BusDevice& device, uint16_t base) {
  attachments_.push_back({&device, static_cast<uint16_t>(base & kPortMask)});
  Rebuild();
}

void IsaBus::Move(BusDevice& device, uint16_t base) {
  auto it = std::find_if(attachments_.begin(), attachments_.end(),
                         [&](const Attachment& a) { return a.device == &device; });
  if (it == attachments_.end()) throw std::logic_error("IsaBus::Move: device not attached");
  it->base = base & kPortMask;
  Rebuild();
}

void IsaBus::Detach(BusDevice& device) {
  std::erase_if(attachments_, [&](const Attachment& a) { return a.device == &device; });
  Rebuild();
}

void IsaBus::Rebuild() {
  table_.fill({});
  for (const Attachment& a : attachments_) {
    for (int offset = 0; offset < kDevicePorts; ++offset) {
      Decode& decode = table_[(a.base + offset) & kPortMask];
      if (decode.device) {
        decode.shared = true;
      } else {
        decode = {a.device, static_cast<uint8_t>(offset), false};
      }
    }
  }
}

// The slow paths of a bus conflict: every device that decodes the port takes
// the write; on a read each pulls down its zero bits, so the bus reads the AND.
// Indices, not iterators: a device's write may move it (Move keeps the list).
void IsaBus::WriteShared(uint16_t port, uint8_t value) {
  for (size_t i = 0; i < attachments_.size(); ++i) {
    const Attachment a = attachments_[i];
    const unsigned offset = (port - a.base) & kPortMask;
    if (offset < kDevicePorts) a.device->Write(static_cast<uint8_t>(offset), value);
  }
}

uint8_t IsaBus::ReadShared(uint16_t port) {
  uint8_t value = 0xFF;
  for (const Attachment& a : attachments_) {
    const unsigned offset = (port - a.base) & kPortMask;
    if (offset < kDevicePorts) value &= a.device->Read(static_cast<uint8_t>(offset));
  }
  return value;
}

uint64_t IsaBus::WallNs() const {
  return MonotonicNs() - origin_ns_;
}

void IsaBus::SpinUntil(uint64_t end_ns) const {
  while (WallNs() < end_ns) {
  }
}

}  // namespace sim
