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

namespace aiocheck {

inline Expectations ShippedExpectations() {
  return LoadExpectFile(VELTRIX_SOURCE_DIR "/aiocheck/examples/default-bench.toml");
}

// The bench on a virtual clock, recorded, installed as the ports; the
// conversion time is taken on the virtual clock too (Now).
struct BenchRun {
  explicit BenchRun(const sim::BenchSetup& setup) : bench(setup, clock), recorder(&bench.ports()) {
    platform::InstallPorts(&recorder);
    running = &clock;
  }
  ~BenchRun() {
    platform::InstallPorts(nullptr);
    running = nullptr;
  }

  static int64_t Now() { return static_cast<int64_t>(running->now_ns); }

  CheckResults Check(const CheckOptions& options, const Expectations& expect) {
    Measurements m;
    MeasureCard(options, expect, m, nullptr, Now);
    return JudgeCard(options, expect, m);
  }
  sim::VeltrixCard& card() { return bench.card(0); }

  platform::VirtualClock clock;
  sim::Bench bench;
  sim::RecordingPorts recorder;
  static inline platform::VirtualClock* running = nullptr;
};

}  // namespace aiocheck
