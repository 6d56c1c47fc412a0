// The cost of a port access on the simulated card, against a port layer that
// does nothing: the programs' own conversion, 39 accesses (3 channel writes,
// then 12 times write +2, write +1, read +1) through PortOut and PortIn.
#include <benchmark/benchmark.h>

#include "card/card_registers.h"
#include "platform/ports.h"
#include "platform/virtual_clock.h"
#include "sim/model/bench.h"

namespace {

struct NullPorts : platform::Ports {
  void Out(uint16_t, uint8_t) override {}
  uint8_t In(uint16_t) override { return 0; }
  uint16_t TickCount() override { return 0; }
};

void RunConversions(benchmark::State& state, platform::Ports& ports) {
  platform::InstallPorts(&ports);
  card::SelectCard(0x200);
  uint8_t channel = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(card::ConvertChannel(channel));
    channel = (channel + 1) & 0x0F;
  }
  platform::InstallPorts(nullptr);
  state.counters["per_access"] =
      benchmark::Counter(card::kConversionAccesses, benchmark::Counter::kIsIterationInvariantRate |
                                                        benchmark::Counter::kInvert);
}

void BM_BarePorts(benchmark::State& state) {
  NullPorts ports;
  RunConversions(state, ports);
}
BENCHMARK(BM_BarePorts);

// No bus timing: a zero cycle on the wall clock reads no clock at all.
void BM_SimulatedCard(benchmark::State& state) {
  sim::BenchSetup setup = sim::BenchSetup::Default();
  setup.cycle_ns = 0;
  sim::Bench bench(setup);
  RunConversions(state, bench.ports());
}
BENCHMARK(BM_SimulatedCard);

// As the tests run it: each access advances a virtual clock by 1000 ns.
void BM_SimulatedCardVirtualClock(benchmark::State& state) {
  platform::VirtualClock clock;
  sim::Bench bench(sim::BenchSetup::Default(), clock);
  RunConversions(state, bench.ports());
}
BENCHMARK(BM_SimulatedCardVirtualClock);

// A card with each of the eight kinds of fault, three signal inputs and
// noise: its track-and-hold works out the selected input once a conversion.
sim::BenchSetup FaultySetup() {
  sim::BenchSetup setup = sim::BenchSetup::Default();
  sim::CardSetup& card = setup.cards[0];
  card.faults.digital_output_stuck = {{3, 1}};
  card.faults.digital_input_stuck = {{6, 0}};
  card.faults.digital_shorted = {{1, 2}};
  card.faults.dac_bit_stuck = {{5, 0}};
  card.faults.input_open = {5};
  card.faults.inputs_shorted = {{1, 2}};
  card.faults.comparator_offset_lsb = 3;
  card.faults.trial_bit_stuck = {{10, 0}};
  card.signals[6] = {sim::SignalShape::kSine, 1, 2.5, 50};
  card.signals[7] = {sim::SignalShape::kTriangle, 1, 2.5, 5};
  card.signals[8] = {sim::SignalShape::kSquare, 1, 2.5, 7};
  card.noise_lsb = 1.5;
  return setup;
}

// On the virtual clock, as the tests run it.
void BM_FaultyCardVirtualClock(benchmark::State& state) {
  platform::VirtualClock clock;
  sim::Bench bench(FaultySetup(), clock);
  RunConversions(state, bench.ports());
}
BENCHMARK(BM_FaultyCardVirtualClock);

// On the wall clock the -sim programs use, without bus timing (cycle_ns = 0):
// each sample reads the monotonic clock for the bus time. Its healthy
// counterpart is BM_SimulatedCard.
void BM_FaultyCardWallClock(benchmark::State& state) {
  sim::BenchSetup setup = FaultySetup();
  setup.cycle_ns = 0;
  sim::Bench bench(setup);
  RunConversions(state, bench.ports());
}
BENCHMARK(BM_FaultyCardWallClock);

}  // namespace
