// aiocheck on the simulated bench; it needs no terminal.
#include <cstdlib>
#include <string>

#include "aiocheck/check_run.h"
#include "sim/sim_main.h"

namespace {

aiocheck::CheckOptions options;
aiocheck::Expectations expect;

int Check() {
  return aiocheck::RunCheck(options, expect, "aiocheck-sim", nullptr);
}

// The bench reads its settings from the environment; an option given on the
// command line wins over the variable.
void Override(const char* variable, const std::string& value) {
  if (!value.empty()) setenv(variable, value.c_str(), 1);
}

}  // namespace

int main(int argc, char** argv) {
  if (const auto status = aiocheck::PrepareRun(argc, argv, true, options, expect)) return *status;
  Override("VELTRIX_SIM_BENCH", options.bench_path);
  Override("VELTRIX_SIM_PORTLOG", options.port_log_path);
  Override("VELTRIX_SIM_VCD", options.vcd_path);
  return sim::RunSimulatedWithoutTerminal(Check, aiocheck::kExitUsage);
}
