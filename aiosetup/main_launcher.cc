// aiosetup as users start it: the launcher of the port-holding program
// (port_grant/launcher.h), which the build names by its path.
#include "platform/exit_status.h"
#include "port_grant/launcher.h"

#ifndef VELTRIX_PORT_PROGRAM_PATH
#error "VELTRIX_PORT_PROGRAM_PATH names the program the launcher starts"
#endif

int main(int /*argc*/, char** argv) {
  return port_grant::Launch("aiosetup", VELTRIX_PORT_PROGRAM_PATH,
                            platform::exit_status::terminal_program::kFailed, argv);
}
