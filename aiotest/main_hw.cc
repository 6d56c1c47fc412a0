// aiotest on the real ISA bus and the terminal.
#include "aiotest/startup_menu.h"
#include "platform/linux_ports.h"
#include "platform/terminal_console.h"

int main() {
  if (!platform::AcquirePortAccess("aiotest")) return 1;
  return platform::RunOnTerminal(aiotest::Main);
}
