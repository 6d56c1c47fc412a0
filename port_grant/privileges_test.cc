#include "port_grant/privileges.h"

#include <grp.h>
#include <linux/capability.h>
#include <pwd.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>

#include "build_settings.h"

namespace port_grant {
namespace {

constexpr uid_t kUser = 65534;
constexpr gid_t kGroup = 65534;
constexpr gid_t kExtraGroup = 100;
constexpr uid_t kSudoUser = 1000;
constexpr gid_t kSudoGroup = 1001;

using CapabilityData = __user_cap_data_struct[_LINUX_CAPABILITY_U32S_3];

bool GetCaps(CapabilityData& data) {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  return syscall(SYS_capget, &header, data) == 0;
}
bool SetCaps(CapabilityData& data) {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  return syscall(SYS_capset, &header, data) == 0;
}

// The credentials a program can be started with; each sets them up in a
// forked child that starts as root.
bool StartedByRoot() {
  return unsetenv("SUDO_UID") == 0 && unsetenv("SUDO_GID") == 0;
}
bool StartedBySudo() {
  return setenv("SUDO_UID", "1000", 1) == 0 && setenv("SUDO_GID", "1001", 1) == 0;
}
// sudo run by root itself says 0: that is no way out of root.
bool StartedBySudoAsRoot() {
  return setenv("SUDO_UID", "0", 1) == 0 && setenv("SUDO_GID", "0", 1) == 0;
}
// A user who plants SUDO_UID is not trusted: the real user is not root.
bool SetUserIdRootRunByUser() {
  return setenv("SUDO_UID", "1000", 1) == 0 && setenv("SUDO_GID", "1001", 1) == 0 &&
         setgroups(1, &kExtraGroup) == 0 && setresgid(kGroup, 0, 0) == 0 &&
         setresuid(kUser, 0, 0) == 0;
}
// A user running a program that carries cap_sys_rawio+ep as a file capability.
bool UserWithFileCapability() {
  if (setgroups(1, &kExtraGroup) != 0 || prctl(PR_SET_KEEPCAPS, 1, 0, 0, 0) != 0 ||
      setresgid(kGroup, kGroup, kGroup) != 0 || setresuid(kUser, kUser, kUser) != 0) {
    return false;
  }
  CapabilityData caps{};
  caps[0].effective = caps[0].permitted = 1u << CAP_SYS_RAWIO;
  return SetCaps(caps);
}
// Root whose container took away CAP_SETGID: the groups cannot be cleared.
bool RootWithoutSetgid() {
  CapabilityData caps;
  if (!GetCaps(caps)) return false;
  caps[0].effective &= ~(1u << CAP_SETGID);
  caps[0].permitted &= ~(1u << CAP_SETGID);
  return SetCaps(caps);
}

// What a root run ends with: nobody gets the port group alone where the
// system has it; the sudo user its own groups, where the user database
// knows it.
int GroupsOfNobody() {
  char buffer[4096];
  group entry{};
  group* found = nullptr;
  return getgrnam_r(kPortGroup, &entry, buffer, sizeof buffer, &found) == 0 && found ? 1 : 0;
}
int GroupsOfSudoUser() {
  char buffer[4096];
  passwd entry{};
  passwd* user = nullptr;
  if (getpwuid_r(kSudoUser, &entry, buffer, sizeof buffer, &user) != 0 || user == nullptr) return 0;
  gid_t groups[256];
  int count = 256;
  return getgrouplist(user->pw_name, kSudoGroup, groups, &count) >= 0 ? count : -1;
}

struct Outcome {
  bool set_up;
  bool ok;
  char step[64];
  int error;
  uid_t uid[3];
  gid_t gid[3];
  int groups;
  uint32_t effective, permitted, inheritable;
  int no_new_privs;
  int dumpable;
  bool regained_root;
};

Outcome Observe(bool (*set_up)()) {
  Outcome out{};
  out.set_up = set_up();
  if (!out.set_up) return out;
  const PrivilegeDrop drop = DropPrivileges();
  out.ok = drop.ok;
  if (drop.step) std::strncpy(out.step, drop.step, sizeof out.step - 1);
  out.error = drop.error;
  getresuid(&out.uid[0], &out.uid[1], &out.uid[2]);
  getresgid(&out.gid[0], &out.gid[1], &out.gid[2]);
  out.groups = getgroups(0, nullptr);
  CapabilityData caps;
  GetCaps(caps);
  out.effective = caps[0].effective | caps[1].effective;
  out.permitted = caps[0].permitted | caps[1].permitted;
  out.inheritable = caps[0].inheritable | caps[1].inheritable;
  out.no_new_privs = prctl(PR_GET_NO_NEW_PRIVS, 0, 0, 0, 0);
  out.dumpable = prctl(PR_GET_DUMPABLE, 0, 0, 0, 0);
  out.regained_root = out.uid[1] != 0 && setresuid(-1, 0, -1) == 0;
  return out;
}

// The drop is for good, so it runs in a child and reports back through a pipe.
Outcome ObserveInChild(bool (*set_up)()) {
  int fds[2];
  if (pipe(fds) != 0) ADD_FAILURE() << "pipe: " << std::strerror(errno);
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    const Outcome out = Observe(set_up);
    _exit(write(fds[1], &out, sizeof out) == sizeof out ? 0 : 1);
  }
  close(fds[1]);
  Outcome out{};
  const bool complete = read(fds[0], &out, sizeof out) == sizeof out;
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(complete && WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child failed";
  return out;
}

class DropPrivilegesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to set up the starting credentials";
  }
};

TEST_F(DropPrivilegesTest, EndsAsTheRealUserWithNothingLeft) {
  struct Case {
    const char* what;
    bool (*set_up)();
    uid_t uid;
    gid_t gid;
    int groups;
  } cases[] = {
      {"started by root", StartedByRoot, kUser, kGroup, GroupsOfNobody()},
      {"started by sudo", StartedBySudo, kSudoUser, kSudoGroup, GroupsOfSudoUser()},
      {"started by sudo as root", StartedBySudoAsRoot, kUser, kGroup, GroupsOfNobody()},
      {"set-user-ID root run by a user", SetUserIdRootRunByUser, kUser, kGroup, 0},
      // Not root: the user's own groups are left alone.
      {"user with a file capability", UserWithFileCapability, kUser, kGroup, 1},
  };
  for (const Case& c : cases) {
    const Outcome out = ObserveInChild(c.set_up);
    ASSERT_TRUE(out.set_up) << c.what;
    EXPECT_TRUE(out.ok) << c.what << ": " << out.step << " " << std::strerror(out.error);
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(out.uid[i], c.uid) << c.what << ", user id " << i;
      EXPECT_EQ(out.gid[i], c.gid) << c.what << ", group id " << i;
    }
    EXPECT_EQ(out.groups, c.groups) << c.what;
    EXPECT_EQ(out.effective, 0u) << c.what;
    EXPECT_EQ(out.permitted, 0u) << c.what;
    EXPECT_EQ(out.inheritable, 0u) << c.what;
    EXPECT_EQ(out.no_new_privs, 1) << c.what;
    EXPECT_EQ(out.dumpable, 0) << c.what;
    EXPECT_FALSE(out.regained_root) << c.what;
  }
}

TEST(ChooseDropTargetTest, RootGoesToTheSudoUserOrNobodyNeverToRoot) {
  constexpr uid_t kNobody = 65534;
  struct Case {
    uid_t real_uid;
    const char* sudo_uid;
    const char* sudo_gid;
    uid_t uid;
    gid_t gid;
  } cases[] = {
      {0, "1000", "1001", 1000, 1001},
      {0, nullptr, nullptr, kNobody, kNobody},
      {0, "1000", nullptr, kNobody, kNobody},
      {0, "0", "0", kNobody, kNobody},
      {0, "1000", "0", kNobody, kNobody},
      {0, "", "", kNobody, kNobody},
      {0, "10x", "1001", kNobody, kNobody},
      {0, "-5", "1001", kNobody, kNobody},
      {0, " 1000", "1001", kNobody, kNobody},
      {0, "4294967295", "1001", kNobody, kNobody},  // (uid_t)-1: no user
      {0, "99999999999", "1001", kNobody, kNobody},
      {500, "1000", "1001", 500, 500},  // not root: the variables mean nothing
      {500, "0", "0", 500, 500},
  };
  for (const Case& c : cases) {
    const DropTarget target =
        ChooseDropTarget(c.real_uid, c.real_uid, c.sudo_uid, c.sudo_gid, kNobody, kNobody);
    EXPECT_EQ(target.uid, c.uid) << c.real_uid << " " << (c.sudo_uid ? c.sudo_uid : "(unset)");
    EXPECT_EQ(target.gid, c.gid) << c.real_uid << " " << (c.sudo_gid ? c.sudo_gid : "(unset)");
  }
}

TEST(ForgetUserTerminfoTest, RemovesEveryPlaceAUserDescriptionComesFrom) {
  const char* names[] = {"TERMINFO", "TERMINFO_DIRS", "TERMCAP", "HOME", "TERM"};
  std::string before[std::size(names)];
  bool had[std::size(names)];
  for (size_t i = 0; i < std::size(names); ++i) {
    const char* value = std::getenv(names[i]);
    had[i] = value != nullptr;
    if (had[i]) before[i] = value;
    setenv(names[i], "/tmp/x", 1);
  }
  ForgetUserTerminfo();
  for (size_t i = 0; i + 1 < std::size(names); ++i) {
    EXPECT_EQ(std::getenv(names[i]), nullptr) << names[i];
  }
  EXPECT_STREQ(std::getenv("TERM"), "/tmp/x") << "the terminal type stays";
  for (size_t i = 0; i < std::size(names); ++i) {
    if (had[i])
      setenv(names[i], before[i].c_str(), 1);
    else
      unsetenv(names[i]);
  }
}

TEST_F(DropPrivilegesTest, ReportsTheStepThatCouldNotBeDone) {
  const Outcome out = ObserveInChild(RootWithoutSetgid);
  ASSERT_TRUE(out.set_up);
  EXPECT_FALSE(out.ok);
  EXPECT_STREQ(out.step, "setgroups");
  EXPECT_EQ(out.error, EPERM);
}

}  // namespace
}  // namespace port_grant
