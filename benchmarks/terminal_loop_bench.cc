// The loop of aiotest's I/O line test (the count written to the digital
// outputs and read back, the row 18 line, a key poll) on the simulated card
// without bus timing: under the real terminal console drawing into a
// pseudo-terminal, whose other end a thread drains and counts, against the
// in-memory test screen. Loops per second and bytes sent to the terminal per
// second, both per wall-clock second.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>

#include "aiotest/output_items.h"
#include "benchmarks/pseudo_terminal.h"
#include "card/card_registers.h"
#include "platform/console.h"
#include "platform/ports.h"
#include "platform/virtual_clock.h"
#include "sim/model/bench.h"
#include "terminal/terminal_console.h"
#include "testing/test_screen.h"

namespace {

// One pass of TestIoLines' loop with its key poll.
bool IoLinesStep(uint8_t& count) {
  aiotest::IoLinesPass(count);
  return KeyAvailable();
}

sim::BenchSetup NoBusTiming() {
  sim::BenchSetup setup = sim::BenchSetup::Default();
  setup.cycle_ns = 0;
  return setup;
}

void BM_IoLinesOnTestScreen(benchmark::State& state) {
  platform::VirtualClock clock;
  test_support::TestScreen screen(clock);
  screen.TypeKey('x', UINT32_MAX);  // far off: the polls find no key
  sim::Bench bench(NoBusTiming(), clock);
  platform::InstallConsole(&screen);
  platform::InstallPorts(&bench.ports());
  card::SelectCard(0x200);
  uint8_t count = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(IoLinesStep(count));
    clock.Advance(1);  // keeps the test screen from taking this for a pure wait
  }
  platform::InstallPorts(nullptr);
  platform::InstallConsole(nullptr);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_IoLinesOnTestScreen)->UseRealTime()->MinTime(2.0);

void BM_IoLinesOnTerminal(benchmark::State& state) {
  setenv("TERM", "xterm-256color", 1);
  sim::Bench bench(NoBusTiming());
  uint64_t sent = 0;
  {
    bench_support::PseudoTerminal terminal;
    terminal::TerminalConsole console;
    if (!console.Open("terminal_loop_bench")) {
      state.SkipWithError("the terminal console did not open");
      return;
    }
    platform::InstallConsole(&console);
    platform::InstallPorts(&bench.ports());
    card::SelectCard(0x200);
    uint8_t count = 0;
    // The count includes the terminal's set-up and the first full frame,
    // under 1 KB in a run of two seconds.
    for (auto _ : state) benchmark::DoNotOptimize(IoLinesStep(count));
    sent = terminal.bytes();
    platform::InstallPorts(nullptr);
    platform::InstallConsole(nullptr);
    console.Close();
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["terminal_bytes"] =
      benchmark::Counter(static_cast<double>(sent), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_IoLinesOnTerminal)->UseRealTime()->MinTime(2.0);

}  // namespace
