/*
 * Holds the one process-wide pointer through which PortOut, PortIn and TickCount reach their
 * implementation.
 */
#include "platform/ports.h"

namespace platform {
namespace detail {
Ports* installed_ports = nullptr;
}  // namespace detail

void InstallPorts(Ports* ports) {
  detail::installed_ports = ports;
}

Ports* InstalledPorts() {
  return detail::installed_ports;
}

}  // namespace platform
