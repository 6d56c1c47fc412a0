// For tests: the check in-process against the simulated bench on a virtual
// clock, every access recorded, and the expectations shipped for the
// built-in bench.
#pragma once

#include "aiocheck/expect_file.h"
#include "aiocheck/judging.h"
#include "aiocheck/measuring.h"
#include "platform/ports.h"
#include "platform/virtual_clock.h"
#include "sim/model/bench.h"
#include "testing/recording_ports.h"

namespace test_support {

inline aiocheck::Expectations ShippedExpectations() {
  return aiocheck::LoadExpectFile(VELTRIX_SOURCE_DIR "/aiocheck/examples/default-bench.toml");
}

// The bench on a virtual clock, recorded, installed as the ports; the
// conversion time is taken on the virtual clock too (Timing), and the host
// preempts the program only where a test says so (Preempt).
struct BenchRun {
  explicit BenchRun(const sim::BenchSetup& setup) : bench(setup, clock), recorder(&bench.ports()) {
    platform::InstallPorts(&recorder);
    running = &clock;
    preemptions = 0;
  }
  ~BenchRun() {
    platform::InstallPorts(nullptr);
    running = nullptr;
  }

  static int64_t Now() { return static_cast<int64_t>(running->now_ns); }
  static int64_t Preemptions() { return preemptions; }
  static constexpr aiocheck::TimingClock Timing() { return {Now, Preemptions}; }
  // A preemption the test's host made, after it advanced the clock.
  static void Preempt() { ++preemptions; }

  aiocheck::CheckResults Check(const aiocheck::CheckOptions& options,
                               const aiocheck::Expectations& expect) {
    aiocheck::Measurements m;
    aiocheck::MeasureCard(options, expect, m, nullptr, Timing());
    return aiocheck::JudgeCard(options, expect, m);
  }
  sim::VeltrixCard& card() { return bench.card(0); }

  platform::VirtualClock clock;
  sim::Bench bench;
  RecordingPorts recorder;
  static inline platform::VirtualClock* running = nullptr;
  static inline int64_t preemptions = 0;
};

}  // namespace test_support
