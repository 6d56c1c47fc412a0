// The program under test on the in-memory screen and the simulated bench,
// both on one virtual clock, installed as the console and the ports.
#pragma once

#include "platform/console.h"
#include "platform/ports.h"
#include "platform/virtual_clock.h"
#include "sim/model/bench.h"
#include "testing/test_screen.h"

namespace test_support {

struct TestRig {
  explicit TestRig(const sim::BenchSetup& setup = sim::BenchSetup::Default())
      : screen(clock), bench(setup, clock) {
    platform::InstallConsole(&screen);
    platform::InstallPorts(&bench.ports());
  }
  platform::VirtualClock clock;
  TestScreen screen;
  sim::Bench bench;
};

}  // namespace test_support
