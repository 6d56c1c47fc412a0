// Why the kernel refused the card's I/O ports, told in one line that says
// what to do about it.
#pragma once

#include <string>
#include <string_view>

namespace port_grant {

// The active mode in the contents of /sys/kernel/security/lockdown, which
// lists the modes and brackets the one in force ("none [integrity]
// confidentiality"); "" when the contents bracket no mode.
std::string_view ActiveLockdownMode(std::string_view contents);

// True for the lockdown modes under which the kernel refuses ioperm even to
// root ("integrity", "confidentiality").
bool LockdownForbidsPortAccess(std::string_view mode);

// What was known when ioperm was refused.
struct RefusalFacts {
  int error = 0;                   // errno of the refused call
  bool root = false;               // effective user id 0
  bool has_raw_io = false;         // CAP_SYS_RAWIO in the effective set
  std::string_view lockdown_mode;  // ActiveLockdownMode of the system, "" if unknown
  std::string_view program_path;   // the executable, named in the advice
};

// One line, without its line end: the program, the ports, the reason and
// the remedy.
std::string DescribeRefusal(std::string_view program_name, const RefusalFacts& facts);

// One line for a grant that cannot be used because the privileges could not
// be shed: the failed step and its errno (0 when a check failed).
std::string DescribeFailedDrop(std::string_view program_name, std::string_view step, int error);

}  // namespace port_grant
