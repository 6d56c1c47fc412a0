#include "platform/ports.h"

namespace platform {
namespace detail {
Ports* installed_ports = nullptr;
}

void InstallPorts(Ports* ports) {
  detail::installed_ports = ports;
}

}  // namespace platform
