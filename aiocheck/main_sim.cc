// aiocheck on the simulated bench; it needs no terminal.
#include <optional>
#include <string>

#include "aiocheck/check_run.h"
#include "sim/entry/sim_main.h"

namespace {

aiocheck::CheckOptions options;
aiocheck::Expectations expect;

int Check() {
  return aiocheck::RunCheck(options, expect, "aiocheck-sim", nullptr);
}

// An option given on the command line wins over the bench's variable.
std::optional<std::string> Given(const std::string& value) {
  if (value.empty()) return std::nullopt;
  return value;
}

}  // namespace

int main(int argc, char** argv) {
  if (const auto status = aiocheck::PrepareRun(argc, argv, true, options, expect)) return *status;
  const sim::SimOptions bench{Given(options.bench_path), Given(options.port_log_path),
                              Given(options.vcd_path)};
  return sim::RunSimulatedWithoutTerminal(Check, bench, aiocheck::kExitUsage);
}
