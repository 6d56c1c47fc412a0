/*
 * Runs DropPrivileges from several starting credentials and checks what is left afterwards. A test
 * hands a setup function to ObserveInChild, which forks; in the child, Observe applies the setup,
 * drops the privileges, reads back ids, groups and capability sets, and sends the Outcome through
 * a pipe. The test process keeps its own credentials, so one case cannot affect the next. Without
 * effective root the tests are skipped.
 */
#include "platform/privileges.h"

#include <grp.h>
#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

namespace platform {
namespace {

constexpr uid_t kUser = 65534;
constexpr gid_t kGroup = 65534;
constexpr gid_t kExtraGroup = 100;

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
  return true;
}
bool SetUserIdRootRunByUser() {
  // Only the real ids become the user's; the effective and saved ones stay 0, as after executing a
  // set-user-ID root program.
  return setgroups(1, &kExtraGroup) == 0 && setresgid(kGroup, 0, 0) == 0 &&
         setresuid(kUser, 0, 0) == 0;
}
// A user running a program that carries cap_sys_rawio+ep as a file capability.
bool UserWithFileCapability() {
  // Keepcaps lets the permitted set survive leaving uid 0. The user ids change last, because the
  // group calls need the privilege that goes with them.
  if (setgroups(1, &kExtraGroup) != 0 || prctl(PR_SET_KEEPCAPS, 1, 0, 0, 0) != 0 ||
      setresgid(kGroup, kGroup, kGroup) != 0 || setresuid(kUser, kUser, kUser) != 0) {
    return false;
  }
  CapabilityData caps{};
  // The change of user still emptied the effective set, so the capability is raised again here.
  caps[0].effective = caps[0].permitted = 1u << CAP_SYS_RAWIO;
  return SetCaps(caps);
}
// Root whose container took away CAP_SETGID: the groups cannot be cleared.
bool RootWithoutSetgid() {
  CapabilityData caps;
  if (!GetCaps(caps)) return false;
  // Both sets lose the bit: capset refuses an effective set that reaches beyond the permitted one.
  caps[0].effective &= ~(1u << CAP_SETGID);
  caps[0].permitted &= ~(1u << CAP_SETGID);
  return SetCaps(caps);
}

// Crosses the pipe as raw bytes, so it holds plain values and no pointers.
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
  bool regained_root;
};

Outcome Observe(bool (*set_up)()) {
  Outcome out{};
  out.set_up = set_up();
  if (!out.set_up) return out;
  const PrivilegeDrop drop = DropPrivileges();
  out.ok = drop.ok;
  // step is null on success; the zeroed array keeps its terminating NUL because the last byte is
  // never written.
  if (drop.step) std::strncpy(out.step, drop.step, sizeof out.step - 1);
  out.error = drop.error;
  getresuid(&out.uid[0], &out.uid[1], &out.uid[2]);
  getresgid(&out.gid[0], &out.gid[1], &out.gid[2]);
  out.groups = getgroups(0, nullptr);
  CapabilityData caps;
  GetCaps(caps);
  // Each set spans two 32-bit words; joined by OR, a capability left in either one shows as
  // nonzero.
  out.effective = caps[0].effective | caps[1].effective;
  out.permitted = caps[0].permitted | caps[1].permitted;
  out.inheritable = caps[0].inheritable | caps[1].inheritable;
  out.no_new_privs = prctl(PR_GET_NO_NEW_PRIVS, 0, 0, 0, 0);
  // Tried last, since success would change the ids read above. An effective uid of 0 is left out:
  // there the call would prove nothing.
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
    // _exit keeps the child from running the exit handlers and flushing the buffers it inherited
    // from the test process.
    _exit(write(fds[1], &out, sizeof out) == sizeof out ? 0 : 1);
  }
  // With the parent's write end closed, read returns at end of file instead of blocking when the
  // child dies early.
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
      {"started by root", StartedByRoot, 0, 0, 0},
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
    EXPECT_FALSE(out.regained_root) << c.what;
  }
}

// The effective uid is still 0, so DropPrivileges attempts setgroups and gets EPERM without
// CAP_SETGID.
TEST_F(DropPrivilegesTest, ReportsTheStepThatCouldNotBeDone) {
  const Outcome out = ObserveInChild(RootWithoutSetgid);
  ASSERT_TRUE(out.set_up);
  EXPECT_FALSE(out.ok);
  EXPECT_STREQ(out.step, "setgroups");
  EXPECT_EQ(out.error, EPERM);
}

}  // namespace
}  // namespace platform
