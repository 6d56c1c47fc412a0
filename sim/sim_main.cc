#include "sim/sim_main.h"

#include "platform/ports.h"
#include "platform/terminal_console.h"
#include "sim/bench.h"

namespace sim {

int RunSimulated(int (*program)()) {
  Bench bench(BenchSetup::Default());
  platform::InstallPorts(&bench.ports());
  const int status = platform::RunOnTerminal(program);
  platform::InstallPorts(nullptr);  // the bench goes with this frame
  return status;
}

}  // namespace sim
