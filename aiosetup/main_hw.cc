// aiosetup on the real ISA bus and the terminal.
#include "aiosetup/setup_dialog.h"
#include "platform/linux_ports.h"
#include "platform/terminal_console.h"

int main() {
  if (!platform::AcquirePortAccess("aiosetup")) return 1;
  return platform::RunOnTerminal(aiosetup::Main);
}
