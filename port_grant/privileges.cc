#include "port_grant/privileges.h"

#include <grp.h>
#include <linux/capability.h>
#include <pwd.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "build_settings.h"

namespace port_grant {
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

// An id from the environment: digits only, not 0 (root) and not -1 (no id).
bool ParseId(const char* text, unsigned* id) {
  if (text == nullptr || *text == '\0') return false;
  const char* end = text + std::strlen(text);
  const auto [stop, error] = std::from_chars(text, end, *id);
  return error == std::errc() && stop == end && *id != 0 && *id != static_cast<unsigned>(-1);
}

// nobody and nogroup as this system names them; 65534 where it does not.
// The reentrant look-ups with a buffer on the stack: no static result.
DropTarget Nobody() {
  DropTarget target{65534, 65534};
  char buffer[4096];
  passwd user{};
  passwd* found_user = nullptr;
  if (getpwnam_r("nobody", &user, buffer, sizeof buffer, &found_user) == 0 && found_user) {
    target.uid = user.pw_uid;
  }
  group nogroup{};
  group* found_group = nullptr;
  if (getgrnam_r("nogroup", &nogroup, buffer, sizeof buffer, &found_group) == 0 && found_group) {
    target.gid = nogroup.gr_gid;
  }
  return target;
}

// The supplementary groups of the user a root run becomes: the sudo user's
// own, as a login gives them (so a member of the port group keeps it and
// records into the group's store); nobody gets the port group alone, where
// the system has it. A user the user database lacks gets none.
struct GroupList {
  static constexpr int kMax = 256;
  gid_t ids[kMax];
  int count;
};

GroupList DropGroups(const DropTarget& target, bool to_sudo_user) {
  GroupList list{{}, 0};
  char buffer[4096];
  if (to_sudo_user) {
    passwd user{};
    passwd* found = nullptr;
    if (getpwuid_r(target.uid, &user, buffer, sizeof buffer, &found) == 0 && found) {
      int count = GroupList::kMax;
      if (getgrouplist(found->pw_name, target.gid, list.ids, &count) >= 0) list.count = count;
    }
    return list;
  }
  group port_group{};
  group* found = nullptr;
  if (getgrnam_r(kPortGroup, &port_group, buffer, sizeof buffer, &found) == 0 && found) {
    list.ids[0] = found->gr_gid;
    list.count = 1;
  }
  return list;
}

bool SameGroups(const GroupList& expected) {
  gid_t now[GroupList::kMax];
  const int count = getgroups(GroupList::kMax, now);
  if (count != expected.count) return false;
  for (int i = 0; i < count; ++i) {
    bool found = false;
    for (int j = 0; j < expected.count && !found; ++j) found = now[i] == expected.ids[j];
    if (!found) return false;
  }
  return true;
}

PrivilegeDrop CheckDropped(uid_t uid, gid_t gid, const GroupList* groups) {
  uid_t r, e, s;
  gid_t rg, eg, sg;
  if (getresuid(&r, &e, &s) != 0 || r != uid || e != uid || s != uid) {
    return CheckFailed("check of the user ids");
  }
  if (getresgid(&rg, &eg, &sg) != 0 || rg != gid || eg != gid || sg != gid) {
    return CheckFailed("check of the group ids");
  }
  if (groups != nullptr && !SameGroups(*groups)) {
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
  if (prctl(PR_GET_DUMPABLE, 0, 0, 0, 0) != 0) return CheckFailed("check of non-dumpable");
  return {true, nullptr, 0};
}

}  // namespace

DropTarget ChooseDropTarget(uid_t real_uid, gid_t real_gid, const char* sudo_uid,
                            const char* sudo_gid, uid_t nobody_uid, gid_t nobody_gid) {
  if (real_uid != 0) return {real_uid, real_gid};
  unsigned uid = 0;
  unsigned gid = 0;
  if (ParseId(sudo_uid, &uid) && ParseId(sudo_gid, &gid)) return {uid, gid};
  return {nobody_uid, nobody_gid};
}

bool MakeUntraceable() {
  return prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) == 0;
}

PrivilegeDrop DropPrivileges() {
  uid_t ruid, euid, suid;
  gid_t rgid, egid, sgid;
  if (getresuid(&ruid, &euid, &suid) != 0) return Failed("getresuid");
  if (getresgid(&rgid, &egid, &sgid) != 0) return Failed("getresgid");
  // Nothing executed later gains privileges: no set-user-ID or file
  // capabilities, and as root no capabilities from the exec itself.
  if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) return Failed("PR_SET_NO_NEW_PRIVS");
  const bool root = euid == 0;
  DropTarget target{ruid, rgid};
  bool to_nobody = false;
  if (ruid == 0) {
    const DropTarget nobody = Nobody();
    target = ChooseDropTarget(ruid, rgid, std::getenv("SUDO_UID"), std::getenv("SUDO_GID"),
                              nobody.uid, nobody.gid);
    to_nobody = target.uid == nobody.uid && target.gid == nobody.gid;
  }
  // Root's groups never stay: a run by root gets those of the user it
  // becomes, a set-user-ID root run none.
  GroupList groups{{}, 0};
  if (root) {
    if (ruid == 0) groups = DropGroups(target, !to_nobody);
    if (setgroups(static_cast<size_t>(groups.count), groups.ids) != 0) {
      return Failed("setgroups");
    }
  }
  // Groups first: changing them needs the privilege the user change gives up.
  if (setresgid(target.gid, target.gid, target.gid) != 0) return Failed("setresgid");
  if (setresuid(target.uid, target.uid, target.uid) != 0) return Failed("setresuid");
  // Leaving uid 0 already empties the sets; a program with file
  // capabilities keeps them until this.
  if (!ClearCapabilities()) return Failed("capset");
  // A change of user sets dumpable from fs.suid_dumpable, which may be 2.
  if (!MakeUntraceable()) return Failed("PR_SET_DUMPABLE");
  return CheckDropped(target.uid, target.gid, root ? &groups : nullptr);
}

void ForgetUserTerminfo() {
  for (const char* name : {"TERMINFO", "TERMINFO_DIRS", "TERMCAP", "HOME"}) unsetenv(name);
}

bool HasEffectiveCapability(int capability) {
  CapabilityData caps;
  if (!ReadCapabilities(caps)) return false;
  return (caps[capability / 32].effective >> (capability % 32)) & 1u;
}

}  // namespace port_grant
