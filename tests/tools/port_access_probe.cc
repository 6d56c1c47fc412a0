// Asks for the card's ports as the programs do. On a grant it prints the
// credentials left after the drop (from /proc/self/status), whether it can
// be dumped or traced, and the terminal variables still set; it exits 0. On
// a refusal it exits 1 after the one line on stderr. It never touches a port.
#include <sys/prctl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "port_grant/linux_ports.h"

int main() {
  if (!port_grant::AcquirePortAccess("port_access_probe")) return 1;
  std::puts("granted");
  std::FILE* status = std::fopen("/proc/self/status", "r");
  if (status == nullptr) return 2;
  const char* wanted[] = {
      "Uid:", "Gid:", "Groups:", "CapInh:", "CapPrm:", "CapEff:", "NoNewPrivs:"};
  char line[256];
  while (std::fgets(line, sizeof line, status) != nullptr) {
    for (const char* key : wanted) {
      if (std::strncmp(line, key, std::strlen(key)) == 0) std::fputs(line, stdout);
    }
  }
  std::fclose(status);
  std::printf("Dumpable: %d\n", prctl(PR_GET_DUMPABLE, 0, 0, 0, 0));
  std::printf("Terminfo:");
  for (const char* name : {"TERMINFO", "TERMINFO_DIRS", "TERMCAP", "HOME"}) {
    if (std::getenv(name) != nullptr) std::printf(" %s", name);
  }
  std::printf("\n");
  return 0;
}
