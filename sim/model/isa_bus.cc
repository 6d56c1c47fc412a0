#include "sim/model/isa_bus.h"

#include <time.h>

#include <algorithm>
#include <cerrno>
#include <stdexcept>

#include "platform/monotonic_time.h"

namespace sim {
namespace {

uint64_t MonotonicNs() {
  return static_cast<uint64_t>(platform::NowNs());
}

}  // namespace

IsaBus::IsaBus(uint64_t cycle_ns, platform::VirtualClock& clock)
    : cycle_ns_(cycle_ns), clock_(&clock), paced_(false), timed_(false), schedule_(cycle_ns) {}

IsaBus::IsaBus(uint64_t cycle_ns)
    : cycle_ns_(cycle_ns),
      clock_(nullptr),
      paced_(cycle_ns > 0),
      timed_(paced_),
      origin_ns_(MonotonicNs()),
      schedule_(cycle_ns) {}

void IsaBus::Out(uint16_t port, uint8_t value) {
  if (timed_) [[unlikely]]
    return OutTimed(port, value);
  const Decode decode = table_[port & kPortMask];
  BeginVirtualAccess();
  if (!decode.device) return;
  if (decode.shared) [[unlikely]]
    return WriteShared(port, value);
  decode.device->Write(decode.offset, value);
}

uint8_t IsaBus::In(uint16_t port) {
  if (timed_) [[unlikely]]
    return InTimed(port);
  const Decode decode = table_[port & kPortMask];
  BeginVirtualAccess();
  if (!decode.device) return 0xFF;  // nothing drives the bus: the pull-ups read high
  if (decode.shared) [[unlikely]]
    return ReadShared(port);
  return decode.device->Read(decode.offset);
}

void IsaBus::OutTimed(uint16_t port, uint8_t value) {
  BeginTimedAccess();
  const Decode decode = table_[port & kPortMask];
  if (decode.device) {
    if (decode.shared) {
      WriteShared(port, value);
    } else {
      decode.device->Write(decode.offset, value);
    }
  }
  EndTimedAccess(true, port, value);
}

uint8_t IsaBus::InTimed(uint16_t port) {
  BeginTimedAccess();
  const Decode decode = table_[port & kPortMask];
  uint8_t value = 0xFF;
  if (decode.device) value = decode.shared ? ReadShared(port) : decode.device->Read(decode.offset);
  EndTimedAccess(false, port, value);
  return value;
}

void IsaBus::BeginTimedAccess() {
  if (clock_) {
    access_ns_ = clock_->now_ns;
  } else if (paced_) {
    access_ns_ = schedule_.Begin(WallNs());
  }
}

// The observers see the access once its value is known; then the cycle runs
// out: on the virtual clock at once, on the wall clock by waiting for the
// schedule's end of it.
void IsaBus::EndTimedAccess(bool is_write, uint16_t port, uint8_t value) {
  for (BusObserver* observer : observers_) observer->OnAccess(is_write, port, value, AccessNs());
  if (clock_) {
    clock_->now_ns += cycle_ns_;
  } else if (paced_) {
    WaitForCycleEnd();
  }
}

// Spins, as a sleep would overshoot a cycle of a microsecond many times over;
// only the bulk of a long wait sleeps.
void IsaBus::WaitForCycleEnd() {
  const uint64_t end = schedule_.end_ns();
  if (WallNs() + kSpinNs < end) [[unlikely]]
    SleepMostOfWait();
  while (WallNs() < end) {
  }
}

// Sleeps until the last kSpinNs of the cycle, on the clock the bus reads;
// a signal's handler does not shorten it.
void IsaBus::SleepMostOfWait() {
  const uint64_t wake = origin_ns_ + schedule_.end_ns() - kSpinNs;
  const timespec at = {static_cast<time_t>(wake / 1'000'000'000),
                       static_cast<long>(wake % 1'000'000'000)};
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr) == EINTR) {
  }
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

void IsaBus::AddObserver(BusObserver& observer) {
  observers_.push_back(&observer);
  timed_ = true;
}

void IsaBus::RemoveObserver(BusObserver& observer) {
  std::erase(observers_, &observer);
  timed_ = paced_ || !observers_.empty();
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

}  // namespace sim
