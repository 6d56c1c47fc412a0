// Shedding the privileges a program was started with once it holds its port
// grant: ioperm permissions survive the change of user and the loss of every
// capability, so the rest of the run needs none of them.
#pragma once

namespace platform {

struct PrivilegeDrop {
  bool ok;
  const char* step;  // the step that failed, when !ok
  int error;         // its errno, or 0 when the check after the drop failed
};

// Sets no_new_privs, clears the supplementary groups when running as root,
// sets every group and user id to the real ones (a set-user-ID program goes
// back to its caller), empties all capability sets, and then checks that all
// of this holds.
PrivilegeDrop DropPrivileges();

// True when the capability (a CAP_* number) is in the effective set.
bool HasEffectiveCapability(int capability);

}  // namespace platform
