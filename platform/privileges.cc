#include "platform/privileges.h"

#include <grp.h>
#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

namespace platform {
namespace {

// The raw capability calls: two 32-bit words per set, version 3.
using CapabilityData = __user_cap_data_struct[_LINUX_CAPABILITY_U32S_3];

bool ReadCapabilities(CapabilityData& data) {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  return syscall(SYS_capget, &header, data) == 0;
}

bool ClearCapabilities() {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  CapabilityData none{};
  return syscall(SYS_capset, &header, none) == 0;
}

PrivilegeDrop Failed(const char* step) {
  return {false, step, errno};
}
PrivilegeDrop CheckFailed(const char* step) {
  return {false, step, 0};
}

PrivilegeDrop CheckDropped(uid_t uid, gid_t gid, bool groups_cleared) {
  uid_t r, e, s;
  gid_t rg, eg, sg;
  if (getresuid(&r, &e, &s) != 0 || r != uid || e != uid || s != uid) {
    return CheckFailed("check of the user ids");
  }
  if (getresgid(&rg, &eg, &sg) != 0 || rg != gid || eg != gid || sg != gid) {
    return CheckFailed("check of the group ids");
  }
  if (groups_cleared && getgroups(0, nullptr) != 0) {
    return CheckFailed("check of the supplementary groups");
  }
  CapabilityData caps;
  if (!ReadCapabilities(caps)) return Failed("capget");
  for (const auto& word : caps) {
    if (word.effective != 0 || word.permitted != 0 || word.inheritable != 0) {
      return CheckFailed("check of the capability sets");
    }
  }
  if (prctl(PR_GET_NO_NEW_PRIVS, 0, 0, 0, 0) != 1) return CheckFailed("check of no_new_privs");
  return {true, nullptr, 0};
}

}  // namespace

PrivilegeDrop DropPrivileges() {
  uid_t ruid, euid, suid;
  gid_t rgid, egid, sgid;
  if (getresuid(&ruid, &euid, &suid) != 0) return Failed("getresuid");
  if (getresgid(&rgid, &egid, &sgid) != 0) return Failed("getresgid");
  // Nothing executed later gains privileges: no set-user-ID or file
  // capabilities, and as root no capabilities from the exec itself.
  if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) return Failed("PR_SET_NO_NEW_PRIVS");
  const bool root = euid == 0;
  if (root && setgroups(0, nullptr) != 0) return Failed("setgroups");
  // Groups first: changing them needs the privilege the user change gives up.
  if (setresgid(rgid, rgid, rgid) != 0) return Failed("setresgid");
  if (setresuid(ruid, ruid, ruid) != 0) return Failed("setresuid");
  // Leaving uid 0 already empties the sets; a real root or a program with
  // file capabilities keeps them until this.
  if (!ClearCapabilities()) return Failed("capset");
  return CheckDropped(ruid, rgid, root);
}

bool HasEffectiveCapability(int capability) {
  CapabilityData caps;
  if (!ReadCapabilities(caps)) return false;
  return (caps[capability / 32].effective >> (capability % 32)) & 1u;
}

}  // namespace platform
