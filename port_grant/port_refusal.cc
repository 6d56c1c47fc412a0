#include "port_grant/port_refusal.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "build_settings.h"
#include "platform/message.h"
#include "port_grant/linux_ports.h"

namespace port_grant {

std::string_view ActiveLockdownMode(std::string_view contents) {
  const size_t open = contents.find('[');
  if (open == std::string_view::npos) return {};
  const size_t close = contents.find(']', open + 1);
  if (close == std::string_view::npos) return {};
  return contents.substr(open + 1, close - open - 1);
}

bool LockdownForbidsPortAccess(std::string_view mode) {
  return mode == "integrity" || mode == "confidentiality";
}

namespace {

std::string Reason(const RefusalFacts& facts) {
  if (facts.error == ENOSYS) {
    return "the ioperm system call is not available here (ENOSYS: a container or seccomp filter "
           "blocks it, or the kernel lacks it); run on the machine that holds the card, outside "
           "any container";
  }
  if (facts.error != EPERM) {
    return std::string("ioperm failed (") + std::strerror(facts.error) + ")";
  }
  if (LockdownForbidsPortAccess(facts.lockdown_mode)) {
    return "kernel lockdown is in \"" + std::string(facts.lockdown_mode) +
           "\" mode, which forbids port access even to root; start the machine with lockdown "
           "off (turn off Secure Boot) to use the card";
  }
  // The remedy keeps the grant to a group: a capability on a file every user
  // may start would hand the ports to all of them.
  if (!facts.has_raw_io && !facts.root) {
    const std::string group = kPortGroup;
    return "not running as root and no CAP_SYS_RAWIO; run as root, or have " +
           std::string(facts.program_path) + " installed for the group " + group +
           " (root:" + group +
           " 0750 with cap_sys_rawio+ep, as its package does) and join it: adduser NAME " + group;
  }
  if (!facts.has_raw_io) {
    return "running as root but without CAP_SYS_RAWIO (a container drops it); give the "
           "capability (docker run --cap-add SYS_RAWIO) or run on the host";
  }
  return "refused although CAP_SYS_RAWIO is held (a security module or seccomp filter blocks "
         "ioperm); run where no such policy applies";
}

std::string PortRange() {
  char range[32];
  std::snprintf(range, sizeof range, "0x%X-0x%X", kFirstCardPort,
                kFirstCardPort + kCardPortCount - 1);
  return range;
}

}  // namespace

std::string DescribeRefusal(std::string_view program_name, const RefusalFacts& facts) {
  return platform::MessageLine(program_name,
                               "no access to I/O ports " + PortRange() + ": " + Reason(facts));
}

std::string DescribeFailedDrop(std::string_view program_name, std::string_view step, int error) {
  std::string cause(step);
  if (error != 0) cause += std::string(": ") + std::strerror(error);
  return platform::MessageLine(program_name,
                               "I/O ports " + PortRange() +
                                   " granted, but the privileges could not be dropped (" + cause +
                                   "); not starting");
}

}  // namespace port_grant
