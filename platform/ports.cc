#include "platform/ports.h"

namespace platform {
namespace detail {
Ports* installed_ports = nullptr;
void (*busy_hook)() = nullptr;
}  // namespace detail

void SetBusyHook(void (*hook)()) {
  detail::busy_hook = hook;
}

void InstallPorts(Ports* ports) {
  detail::installed_ports = ports;
}

}  // namespace platform
