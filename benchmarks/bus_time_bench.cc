// How well the simulated bus paced by the wall clock (the default bench, 1 us
// cycles) keeps time, as aiotest-sim runs: under the real terminal console on
// a pseudo-terminal, the port layer wrapped for drawing as on the terminal.
// - the conversion-time item: the time of one conversion it shows (39 port
//   accesses, so 39 us when the program's own time is absorbed);
// - the I/O line item's loop for about a second: the length of each port
//   access, from the end of one to the end of the next, on CLOCK_MONOTONIC
//   (the bus's own times are its schedule, so they cannot show this).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <numeric>
#include <string>
#include <vector>

#include "aiotest/analog_items.h"
#include "aiotest/output_items.h"
#include "aiotest/program_state.h"
#include "benchmarks/pseudo_terminal.h"
#include "card/card_registers.h"
#include "platform/console.h"
#include "platform/monotonic_time.h"
#include "platform/ports.h"
#include "sim/model/bench.h"
#include "terminal/terminal_console.h"

namespace {

// Notes on CLOCK_MONOTONIC when each port access returns, into room taken
// beforehand, until it is full.
class StampingPorts final : public platform::Ports {
 public:
  StampingPorts(Ports& inner, size_t accesses) : inner_(inner), stamps_(accesses) {}

  void Out(uint16_t port, uint8_t value) override {
    inner_.Out(port, value);
    Stamp();
  }
  uint8_t In(uint16_t port) override {
    const uint8_t value = inner_.In(port);
    Stamp();
    return value;
  }
  uint16_t TickCount() override { return inner_.TickCount(); }

  bool full() const { return count_ == stamps_.size(); }
  // From the end of each access to the end of the next.
  std::vector<int64_t> Lengths() const {
    std::vector<int64_t> lengths;
    for (size_t i = 1; i < count_; ++i) lengths.push_back(stamps_[i] - stamps_[i - 1]);
    return lengths;
  }

 private:
  void Stamp() {
    if (count_ < stamps_.size()) stamps_[count_++] = platform::NowNs();
  }

  Ports& inner_;
  std::vector<int64_t> stamps_;
  size_t count_ = 0;
};

// What the programs below leave for the benchmark (a program takes no
// arguments).
StampingPorts* stamping = nullptr;
int shown_us = -1;

// The number the conversion-time item shows at column 35 of row 22.
int ShownMicroseconds() {
  std::string digits;
  for (int x = 35; x <= 38; ++x) {
    const uint8_t ch = platform::CurrentConsole().screen().At(x, 22).ch;
    if (ch >= '0' && ch <= '9') digits += static_cast<char>(ch);
  }
  return digits.empty() ? -1 : std::stoi(digits);
}

int ConversionTimeItem() {
  card::SelectCard(0x200);
  aiotest::UnipolarMode = true;
  aiotest::TestConversionTime();
  shown_us = ShownMicroseconds();
  return 0;
}

// The I/O line item's loop with its key poll, until the stamps are full.
int IoLinesItem() {
  card::SelectCard(0x200);
  uint8_t count = 0;
  SetForeground(LIGHT_BLUE);
  do {
    aiotest::IoLinesPass(count);
  } while (!KeyAvailable() && !stamping->full());
  return 0;
}

// Runs program on the real terminal console in a pseudo-terminal against the
// default bench on the wall clock, through ports wrapping the bench's.
void RunOnPseudoTerminal(int (*program)(), sim::Bench& bench, platform::Ports* ports) {
  setenv("TERM", "xterm-256color", 1);
  bench_support::PseudoTerminal terminal;
  platform::InstallPorts(ports ? ports : &bench.ports());
  terminal::RunOnTerminal(program);
  platform::InstallPorts(nullptr);
}

void BM_ConversionTimeItem(benchmark::State& state) {
  for (auto _ : state) {
    sim::Bench bench(sim::BenchSetup::Default());
    shown_us = -1;
    RunOnPseudoTerminal(ConversionTimeItem, bench, nullptr);
  }
  state.counters["shown_us"] = shown_us;
}
BENCHMARK(BM_ConversionTimeItem)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

double Quantile(const std::vector<int64_t>& sorted, double q) {
  return static_cast<double>(
      sorted[static_cast<size_t>(q * static_cast<double>(sorted.size() - 1))]);
}

void BM_IoLinesAccessLength(benchmark::State& state) {
  constexpr size_t kAccesses = 1'000'000;  // a second at 1 us a cycle
  std::vector<int64_t> lengths;
  for (auto _ : state) {
    sim::Bench bench(sim::BenchSetup::Default());
    StampingPorts ports(bench.ports(), kAccesses);
    stamping = &ports;
    RunOnPseudoTerminal(IoLinesItem, bench, &ports);
    stamping = nullptr;
    lengths = ports.Lengths();
  }
  std::sort(lengths.begin(), lengths.end());
  const int64_t cycle = static_cast<int64_t>(sim::BenchSetup::Default().cycle_ns);
  const auto within = std::count_if(lengths.begin(), lengths.end(), [&](int64_t length) {
    return length * 50 >= cycle * 49 && length * 50 <= cycle * 51;
  });
  // The wall time of the whole run against its count of cycles.
  const int64_t span = std::accumulate(lengths.begin(), lengths.end(), int64_t{0});
  state.counters["accesses"] = static_cast<double>(lengths.size());
  state.counters["span_ms"] = static_cast<double>(span) / 1e6;
  state.counters["median_ns"] = Quantile(lengths, 0.5);
  state.counters["p01_ns"] = Quantile(lengths, 0.01);
  state.counters["p05_ns"] = Quantile(lengths, 0.05);
  state.counters["p95_ns"] = Quantile(lengths, 0.95);
  state.counters["p99_ns"] = Quantile(lengths, 0.99);
  state.counters["max_ns"] = static_cast<double>(lengths.back());
  state.counters["within_2pct"] = static_cast<double>(within) / static_cast<double>(lengths.size());
}
BENCHMARK(BM_IoLinesAccessLength)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
