#include "port_grant/launcher.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace port_grant {
namespace {

// The line for each standing and failure, naming the group and the remedy.
TEST(LaunchFailure, SaysWhoMayUseTheCardAndWhatToDo) {
  const struct {
    GroupStanding standing;
    int error;
    std::string user;
    std::string line;
  } cases[] = {
      {GroupStanding::kNotListed, EACCES, "tech",
       "only members of the group veltrix may use the card; an administrator admits you with: "
       "sudo adduser tech veltrix (it counts from your next login)"},
      {GroupStanding::kNotListed, EACCES, "",
       "only members of the group veltrix may use the card; an administrator admits you with: "
       "sudo adduser NAME veltrix (it counts from your next login)"},
      {GroupStanding::kListedNotInSession, EACCES, "tech",
       "only members of the group veltrix may use the card; tech was added to it after this "
       "session began: log out and in again"},
      {GroupStanding::kNoGroup, EACCES, "tech",
       "only members of the group veltrix may use the card, and this system has no such group: "
       "reinstall the package"},
      // A member refused all the same, or a program that is missing: the path and why.
      {GroupStanding::kInSession, EACCES, "tech",
       "/usr/libexec/veltrix/aiotest cannot be started: Permission denied"},
      {GroupStanding::kNotListed, ENOENT, "tech",
       "/usr/libexec/veltrix/aiotest cannot be started: No such file or directory"},
      // A name from the user database is shown escaped.
      {GroupStanding::kListedNotInSession, EPERM, "te\x1b[2Jch",
       "only members of the group veltrix may use the card; te\\x1B[2Jch was added to it after "
       "this session began: log out and in again"},
  };
  for (const auto& c : cases) {
    LaunchFacts facts;
    facts.program = "aiotest";
    facts.path = "/usr/libexec/veltrix/aiotest";
    facts.group = "veltrix";
    facts.user = c.user;
    facts.standing = c.standing;
    facts.error = c.error;
    EXPECT_EQ(DescribeLaunchFailure(facts), c.line);
  }
}

// The standing comes from the session's own groups first.
TEST(LaunchFailure, ASessionThatCarriesAGroupStandsInIt) {
  EXPECT_EQ(StandingInGroup("veltrix-no-such-group-here"), GroupStanding::kNoGroup);
  ::group entry{};
  ::group* found = nullptr;
  char buffer[65536];
  if (::getgrgid_r(::getegid(), &entry, buffer, sizeof buffer, &found) != 0 || !found) {
    GTEST_SKIP() << "the process's group has no name";
  }
  EXPECT_EQ(StandingInGroup(entry.gr_name), GroupStanding::kInSession);
}

}  // namespace
}  // namespace port_grant
