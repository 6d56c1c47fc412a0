// aiocheck on the real ISA bus: the ports are granted only after the command
// line and the expectations are read, and given back before the report.
#include <iostream>

#include "aiocheck/check_run.h"
#include "platform/exit_status.h"
#include "port_grant/linux_ports.h"

int main(int argc, char** argv) {
  aiocheck::CheckOptions options;
  aiocheck::Expectations expect;
  if (const auto status =
          aiocheck::ParseCommandLine(argc, argv, {}, options, std::cout, std::cerr)) {
    return *status;
  }
  if (const auto status = aiocheck::LoadExpectations(options, "aiocheck", expect)) return *status;
  if (!platform::AcquirePortAccess("aiocheck")) {
    return platform::exit_status::card_check::kNoPorts;
  }
  return aiocheck::RunCheck(options, expect, "aiocheck", platform::ReleasePorts);
}
