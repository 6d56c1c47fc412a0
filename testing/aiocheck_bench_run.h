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

  aiocheck::CheckResults Check(const aiocheck::CheckOptions& options,
                               const aiocheck::Expectations& expect) {
    aiocheck::Measurements m;
    aiocheck::MeasureCard(options, expect, m, nullptr, Now);
    return aiocheck::JudgeCard(options, expect, m);
  }
  sim::VeltrixCard& card() { return bench.card(0); }

  platform::VirtualClock clock;
  sim::Bench bench;
  RecordingPorts recorder;
  static inline platform::VirtualClock* running = nullptr;
};

}  // namespace test_support
