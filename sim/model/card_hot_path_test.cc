// Port accesses to a card allocate nothing, whatever its faults and inputs:
// the programs' loops run on them. Every allocation of this test binary is
// counted (operator new is replaced below; the count costs nothing else;
// kept out of line so that the compiler pairs new and delete as the library
// would).
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "testing/card_on_bus.h"

namespace {
std::atomic<size_t> allocations{0};

void* Allocate(std::size_t size) noexcept {
  allocations.fetch_add(1, std::memory_order_relaxed);
  return std::malloc(size == 0 ? 1 : size);
}
void* AllocateOrThrow(std::size_t size) {
  if (void* p = Allocate(size)) return p;
  throw std::bad_alloc();
}
}  // namespace

// Every form but the aligned ones, so that each delete meets its own new
// (also under AddressSanitizer, which has its own).
[[gnu::noinline]] void* operator new(std::size_t size) {
  return AllocateOrThrow(size);
}
[[gnu::noinline]] void* operator new[](std::size_t size) {
  return AllocateOrThrow(size);
}
[[gnu::noinline]] void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return Allocate(size);
}
[[gnu::noinline]] void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return Allocate(size);
}
[[gnu::noinline]] void operator delete(void* p) noexcept {
  std::free(p);
}
[[gnu::noinline]] void operator delete[](void* p) noexcept {
  std::free(p);
}
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}
[[gnu::noinline]] void operator delete[](void* p, std::size_t) noexcept {
  std::free(p);
}
[[gnu::noinline]] void operator delete(void* p, const std::nothrow_t&) noexcept {
  std::free(p);
}
[[gnu::noinline]] void operator delete[](void* p, const std::nothrow_t&) noexcept {
  std::free(p);
}

namespace sim {
namespace {

CardSetup EveryFault() {
  CardSetup setup = CardSetup::Default();
  setup.faults.digital_output_stuck = {{3, 1}};
  setup.faults.digital_input_stuck = {{7, 0}};
  setup.faults.digital_shorted = {{1, 2}};
  setup.faults.dac_bit_stuck = {{5, 0}};
  setup.faults.input_open = {5, 16};
  setup.faults.inputs_shorted = {{1, 2}, {2, 3}};
  setup.faults.comparator_offset_lsb = 3;
  setup.faults.trial_bit_stuck = {{10, 0}};
  setup.faults.dac_transfer = {0.4, 1.5, 2048, 0.8};
  setup.signals[6] = {SignalShape::kSine, 1, 2.5, 50};
  setup.signals[7] = {SignalShape::kTriangle, 1, 2.5, 1000};
  setup.signals[8] = {SignalShape::kSquare, 1, 2.5, 7};
  setup.noise_lsb = 2;
  setup.seed = 11;
  return setup;
}

TEST(CardHotPathTest, PortAccessesAllocateNothing) {
  struct Case {
    std::string name;
    CardSetup setup;
  };
  const std::vector<Case> cases = {{"healthy", CardSetup::Default()},
                                   {"every fault", EveryFault()}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test_support::CardOnBus rig(c.setup, 1000);
    const size_t before = allocations.load();
    // A few simulated seconds of the programs' loops: every channel
    // converted, the D/A ramped, the digital lines written and read.
    for (int pass = 0; pass < 2000; ++pass) {
      for (uint8_t channel = 0; channel < 16; ++channel) rig.Convert(channel);
      rig.WriteDac(static_cast<uint16_t>(pass));
      rig.bus.Out(test_support::kCardBase, static_cast<uint8_t>(pass));
      rig.bus.In(test_support::kCardBase);
      rig.clock.Advance(1'000'000);
    }
    EXPECT_EQ(allocations.load() - before, 0u);
  }
}

}  // namespace
}  // namespace sim
