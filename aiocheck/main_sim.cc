// aiocheck on the simulated bench; it needs no terminal.
#include <iostream>

#include "aiocheck/check_run.h"
#include "platform/exit_status.h"
#include "sim/entry/sim_main.h"

namespace {

aiocheck::CheckOptions options;
aiocheck::Expectations expect;

int Check() {
  return aiocheck::RunCheck(options, expect, "aiocheck-sim", nullptr);
}

}  // namespace

int main(int argc, char** argv) {
  sim::SimOptions bench;
  const auto bench_rows = sim::BenchOptionRows(bench);
  if (const auto status =
          aiocheck::ParseCommandLine(argc, argv, bench_rows, options, std::cout, std::cerr)) {
    return *status;
  }
  if (const auto status = aiocheck::LoadExpectations(options, "aiocheck-sim", expect)) {
    return *status;
  }
  return sim::RunSimulatedWithoutTerminal(Check, bench, platform::exit_status::card_check::kError);
}
