// aiosetup on the real ISA bus and the terminal.
#include "aiosetup/setup_dialog.h"
#include "platform/command_line.h"
#include "platform/exit_status.h"
#include "port_grant/linux_ports.h"
#include "terminal/terminal_console.h"

int main(int argc, char** argv) {
  // Before the ports are asked for: --help needs no privilege.
  if (const auto status = platform::ParseCommandLine(
          argc, argv, {"aiosetup", aiosetup::kSummary, aiosetup::kBannerVersion}))
    return *status;
  if (!port_grant::AcquirePortAccess("aiosetup"))
    return platform::exit_status::terminal_program::kFailed;
  return terminal::RunOnTerminal(aiosetup::Main);
}
