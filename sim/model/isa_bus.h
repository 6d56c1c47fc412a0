// The simulated ISA bus: the I/O port space as the cards see it. A card
// decodes only the ten ISA address lines, so port 0x1200 is port 0x200. Each
// access is one bus cycle; on a virtual clock it advances that clock, in a
// paced run it ends on the wall clock's schedule of cycles
// (sim/bus_schedule.h).
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/ports.h"
#include "platform/virtual_clock.h"
#include "sim/model/bus_schedule.h"

namespace sim {

// A device on the bus that answers four consecutive ports from its base.
class BusDevice {
 public:
  virtual ~BusDevice() = default;
  // offset is 0..3 from the base the device is attached at.
  virtual void Write(uint8_t offset, uint8_t value) = 0;
  virtual uint8_t Read(uint8_t offset) = 0;
};

// Sees every access with its simulated time (a port log, a logic trace).
class BusObserver {
 public:
  virtual ~BusObserver() = default;
  // port as the program issued it; value written, or the byte read back.
  virtual void OnAccess(bool is_write, uint16_t port, uint8_t value, uint64_t now_ns) = 0;
};

class IsaBus : public platform::Ports {
 public:
  static constexpr uint16_t kPortMask = 0x3FF;  // the ten decoded address lines
  static constexpr int kDevicePorts = 4;

  // Every access advances clock by cycle_ns; TickCount follows clock.
  IsaBus(uint64_t cycle_ns, platform::VirtualClock& clock);
  // Simulated time is the monotonic wall clock since construction; each access
  // ends one cycle_ns after the one before it (0: as fast as the host runs).
  explicit IsaBus(uint64_t cycle_ns);
  IsaBus(const IsaBus&) = delete;
  IsaBus& operator=(const IsaBus&) = delete;

  void Out(uint16_t port, uint8_t value) override;
  uint8_t In(uint16_t port) override;
  uint16_t TickCount() override;

  // The device answers base..base+3 (decoded on the ten lines). Not owned; it
  // must be detached before it is destroyed.
  void Attach(BusDevice& device, uint16_t base);
  // A device that takes a new address, as a card does on reload.
  void Move(BusDevice& device, uint16_t base);
  void Detach(BusDevice& device);

  // Observers see each access in the order they were added. Not owned; an
  // observer must be removed before it is destroyed.
  void AddObserver(BusObserver& observer);
  void RemoveObserver(BusObserver& observer);

  // On the wall clock, a wait of more than kSpinNs for the end of a cycle
  // sleeps until its last kSpinNs and spins only those, so a slow bus does
  // not keep a processor busy.
  static constexpr uint64_t kSpinNs = 200'000;

  // The simulated time of the access in progress (its start); between
  // accesses, that of the last one (on the wall clock without a cycle: now).
  uint64_t AccessNs() const { return clock_ || paced_ ? access_ns_ : WallNs(); }
  uint64_t cycle_ns() const { return cycle_ns_; }

 private:
  // What answers one port. Two devices on one port (a bus conflict) leave
  // the first here with shared set, and the access takes the slow path.
  struct Decode {
    BusDevice* device = nullptr;
    uint8_t offset = 0;
    bool shared = false;
  };
  struct Attachment {
    BusDevice* device;
    uint16_t base;
  };

  // The access on a virtual clock or none: the device's call comes last, so
  // the compiler makes it a jump.
  void BeginVirtualAccess() {
    if (clock_) {
      access_ns_ = clock_->now_ns;
      clock_->now_ns += cycle_ns_;
    }
  }
  // With observers or on the wall clock.
  [[gnu::noinline]] void OutTimed(uint16_t port, uint8_t value);
  [[gnu::noinline]] uint8_t InTimed(uint16_t port);
  void BeginTimedAccess();
  void EndTimedAccess(bool is_write, uint16_t port, uint8_t value);
  void WaitForCycleEnd();
  [[gnu::noinline]] void SleepMostOfWait();

  void Rebuild();
  [[gnu::noinline]] void WriteShared(uint16_t port, uint8_t value);
  [[gnu::noinline]] uint8_t ReadShared(uint16_t port);
  uint64_t WallNs() const;

  std::array<Decode, kPortMask + 1> table_{};
  std::vector<Attachment> attachments_;
  const uint64_t cycle_ns_;
  platform::VirtualClock* const clock_;  // null in a paced run
  const bool paced_;                     // wall clock with a cycle to keep
  bool timed_;                           // paced, or observed: the slow path
  uint64_t origin_ns_ = 0;               // wall clock at construction
  uint64_t access_ns_ = 0;               // start of the access
  BusSchedule schedule_;                 // in a paced run
  uint64_t last_tick_poll_ns_ = UINT64_MAX;
  std::vector<BusObserver*> observers_;
};

}  // namespace sim
