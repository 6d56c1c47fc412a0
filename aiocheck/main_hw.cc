// aiocheck on the real ISA bus: the ports are granted only after the command
// line and the expectations are read, and given back before the report.
#include "aiocheck/check_run.h"
#include "port_grant/linux_ports.h"

int main(int argc, char** argv) {
  aiocheck::CheckOptions options;
  aiocheck::Expectations expect;
  if (const auto status = aiocheck::PrepareRun(argc, argv, false, options, expect)) {
    return *status;
  }
  if (!platform::AcquirePortAccess("aiocheck")) return aiocheck::kExitNoPorts;
  return aiocheck::RunCheck(options, expect, "aiocheck", platform::ReleasePorts);
}
