// aiocheck on the real ISA bus: the ports are granted after the command line
// is read, and every file the operator names is read only after the grant
// and the privilege drop that comes with it, so nothing is read with more
// rights than the operator's own; the ports are given back before the
// report.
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
  if (!port_grant::AcquirePortAccess("aiocheck")) {
    return platform::exit_status::card_check::kNoPorts;
  }
  if (const auto status = aiocheck::LoadExpectations(options, "aiocheck", expect)) {
    port_grant::ReleasePorts();
    return *status;
  }
  return aiocheck::RunCheck(options, expect, "aiocheck", port_grant::ReleasePorts);
}
