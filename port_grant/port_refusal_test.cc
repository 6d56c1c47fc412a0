#include "port_grant/port_refusal.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "build_settings.h"

namespace port_grant {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

TEST(LockdownTest, ReadsTheBracketedMode) {
  struct Case {
    const char* contents;
    const char* mode;
    bool forbids;
  } cases[] = {
      {"[none] integrity confidentiality\n", "none", false},
      {"none [integrity] confidentiality\n", "integrity", true},
      {"none integrity [confidentiality]\n", "confidentiality", true},
      {"", "", false},  // no lockdown file
      {"none integrity confidentiality\n", "", false},
      {"none [integrity", "", false},
      {"none ] [integrity]\n", "integrity", true},
      {"[] none\n", "", false},
  };
  for (const Case& c : cases) {
    const std::string_view mode = ActiveLockdownMode(c.contents);
    EXPECT_EQ(mode, c.mode) << '"' << c.contents << '"';
    EXPECT_EQ(LockdownForbidsPortAccess(mode), c.forbids) << '"' << c.contents << '"';
  }
}

TEST(DescribeRefusalTest, TellsTheReasonAndTheRemedyOnOneLine) {
  const std::string group = kPortGroup;
  struct Case {
    const char* what;
    RefusalFacts facts;
    std::string says;
    const char* must_not_say;
  } cases[] = {
      {"user without the capability",
       {EPERM, false, false, "none", "/usr/bin/aiotest"},
       // The grant stays with a group: no capability for every user.
       "run as root, or have /usr/bin/aiotest installed for the group " + group +
           " (root:" + group +
           " 0750 with cap_sys_rawio+ep, as its package does) and join it: adduser NAME " + group,
       "lockdown"},
      {"root in a container that drops the capability",
       {EPERM, true, false, "", "/usr/bin/aiotest"},
       "running as root but without CAP_SYS_RAWIO",
       "setcap"},
      // setcap cannot help under lockdown, so the line must not offer it.
      {"user under lockdown",
       {EPERM, false, false, "integrity", "/usr/bin/aiotest"},
       "kernel lockdown is in \"integrity\" mode",
       "setcap"},
      {"root under lockdown",
       {EPERM, true, true, "confidentiality", "/usr/bin/aiotest"},
       "kernel lockdown is in \"confidentiality\" mode",
       "setcap"},
      {"capability held, no lockdown",
       {EPERM, false, true, "none", "/usr/bin/aiotest"},
       "refused although CAP_SYS_RAWIO is held",
       "setcap"},
      {"system call filtered out",
       {ENOSYS, true, true, "", "/usr/bin/aiotest"},
       "ioperm system call is not available here (ENOSYS",
       "setcap"},
      {"unexpected error",
       {EINVAL, true, true, "", "/usr/bin/aiotest"},
       "ioperm failed (Invalid argument)",
       "setcap"},
  };
  for (const Case& c : cases) {
    const std::string line = DescribeRefusal("aiotest", c.facts);
    EXPECT_THAT(line, StartsWith("aiotest: no access to I/O ports 0x200-0x3FF: ")) << c.what;
    EXPECT_THAT(line, HasSubstr(c.says)) << c.what;
    EXPECT_THAT(line, Not(HasSubstr(c.must_not_say))) << c.what;
    EXPECT_THAT(line, Not(HasSubstr("\n"))) << c.what;
  }
}

}  // namespace
}  // namespace port_grant
