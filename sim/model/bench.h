// The simulated bench: an ISA bus with VELTRIX cards on it, as a technician's
// bench has a PC with cards, jumpers and cables. The -sim programs and the
// tests run the very same program code against it through the port contract.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/ports.h"
#include "platform/virtual_clock.h"
#include "sim/model/isa_bus.h"
#include "sim/model/veltrix_card.h"

namespace sim {

struct BenchSetup {
  // The time one port access takes on the bus; 0 runs as fast as the host.
  uint64_t cycle_ns = 1000;
  std::vector<CardSetup> cards;

  bool operator==(const BenchSetup&) const = default;

  // Each card its own stream of the bench's seed: runs repeat, cards differ.
  void SeedCards(uint64_t bench_seed);

  // One card at 0x200, 0 to 5 V, inputs 1 to 15 at fixed distinct voltages,
  // the D/A output on input 16, the digital outputs looped back; seeded as a
  // bench file of seed 0 seeds its cards. sim/benches/default.toml is the
  // same bench as a file (a test holds the two equal).
  static BenchSetup Default();
};

class Bench {
 public:
  // Accesses advance clock by the bus cycle; TickCount follows that clock.
  Bench(const BenchSetup& setup, platform::VirtualClock& clock);
  // Accesses keep pace with the wall clock: each lasts at least its cycle.
  explicit Bench(const BenchSetup& setup);
  ~Bench();
  Bench(const Bench&) = delete;
  Bench& operator=(const Bench&) = delete;

  platform::Ports& ports() { return *bus_; }
  IsaBus& bus() { return *bus_; }
  size_t card_count() const { return cards_.size(); }
  VeltrixCard& card(size_t index) { return *cards_.at(index); }

 private:
  std::unique_ptr<IsaBus> bus_;
  std::vector<std::unique_ptr<VeltrixCard>> cards_;
};

}  // namespace sim
