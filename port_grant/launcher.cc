/*
 * Replaces the process with the program by exec; the rest runs only when that exec returns. Launch
 * then collects errno, the real user's name and the standing in the port group into LaunchFacts
 * and prints one line made from them. The standing compares the credentials this process carries
 * with what the group database says now. DescribeLaunchFailure looks nothing up itself, so its
 * result depends on the facts alone.
 */
#include "port_grant/launcher.h"

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <vector>

#include "build_settings.h"
#include "platform/message.h"

namespace port_grant {
namespace {

// The effective and real group are tested apart because getgroups need not include them. If the
// second getgroups fails, got is -1, the loop does not run and the answer is false.
bool SessionCarries(gid_t group) {
  if (::getegid() == group || ::getgid() == group) return true;
  const int count = ::getgroups(0, nullptr);
  if (count <= 0) return false;
  std::vector<gid_t> groups(static_cast<size_t>(count));
  const int got = ::getgroups(count, groups.data());
  for (int i = 0; i < got; ++i) {
    if (groups[static_cast<size_t>(i)] == group) return true;
  }
  return false;
}

// The real user's entry: its name and primary group.
struct RealUser {
  std::string name;  // "" when the user database has no entry
  gid_t group = static_cast<gid_t>(-1);
};

RealUser FindRealUser() {
  passwd entry{};
  passwd* found = nullptr;
  std::vector<char> buffer(16384);
  RealUser user;
  // A zero result with found still null means that no such user exists, so both are tested; either
  // way the name stays empty and the group -1.
  if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found) {
    user.name = entry.pw_name;
    user.group = entry.pw_gid;
  }
  return user;
}

}  // namespace

std::string DescribeLaunchFailure(const LaunchFacts& facts) {
  const std::string group(facts.group);
  const std::string user = facts.user.empty() ? "NAME" : platform::ShownName(facts.user);
  // Group advice fits only a refusal of permission: ENOENT for a user who is not listed falls
  // through to the last line, with the path and the system's reason.
  const bool refused = facts.error == EACCES || facts.error == EPERM;
  if (refused && facts.standing == GroupStanding::kNotListed) {
    return "only members of the group " + group +
           " may use the card; an administrator admits you with: sudo adduser " + user + " " +
           group + " (it counts from your next login)";
  }
  if (refused && facts.standing == GroupStanding::kListedNotInSession) {
    return "only members of the group " + group + " may use the card; " + user +
           " was added to it after this session began: log out and in again";
  }
  if (refused && facts.standing == GroupStanding::kNoGroup) {
    return "only members of the group " + group +
           " may use the card, and this system has no such group: reinstall the package";
  }
  return platform::ShownName(facts.path) + " cannot be started: " + std::strerror(facts.error);
}

GroupStanding StandingInGroup(std::string_view group) {
  const std::string name(group);
  ::group entry{};
  ::group* found = nullptr;
  // A group of many members needs a larger buffer than one of few.
  std::vector<char> buffer(16384);
  int error = 0;
  // Doubles from 16 KiB up to 16 MiB; ERANGE at that size ends the loop and counts as no group.
  while ((error = ::getgrnam_r(name.c_str(), &entry, buffer.data(), buffer.size(), &found)) ==
             ERANGE &&
         buffer.size() < (size_t{1} << 24)) {
    buffer.resize(buffer.size() * 2);
  }
  if (error != 0 || !found) return GroupStanding::kNoGroup;
  if (SessionCarries(entry.gr_gid)) return GroupStanding::kInSession;
  const RealUser user = FindRealUser();
  // A primary group is usually recorded only in the user's own entry, not in the group's member
  // list, so it is compared separately.
  bool listed = user.group == entry.gr_gid;
  for (char** member = entry.gr_mem; member && *member && !user.name.empty(); ++member) {
    if (user.name == *member) listed = true;
  }
  return listed ? GroupStanding::kListedNotInSession : GroupStanding::kNotListed;
}

int Launch(std::string_view program, const char* path, int refusal_status, char** argv) {
  ::execv(path, argv);
  LaunchFacts facts;
  // Read before the lookups below, which may overwrite errno.
  facts.error = errno;
  facts.program = program;
  facts.path = path;
  facts.group = kPortGroup;
  const RealUser user = FindRealUser();
  // A view into user.name, so user must live until the line is written.
  facts.user = user.name;
  facts.standing = StandingInGroup(kPortGroup);
  platform::WriteMessage(std::cerr, program, DescribeLaunchFailure(facts));
  return refusal_status;
}

}  // namespace port_grant
