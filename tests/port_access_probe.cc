// Asks for the card's ports as the programs do. On a grant it prints the
// credentials left after the drop (from /proc/self/status) and exits 0; on a
// refusal it exits 1 after the one line on stderr. It never touches a port.
#include <cstdio>
#include <cstring>

#include "platform/linux_ports.h"

int main() {
  if (!platform::AcquirePortAccess("port_access_probe")) return 1;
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
  return 0;
}
