// The launcher of a real-port program: what a user starts by the program's
// name. It holds no privilege and is open to every user; it executes the
// program itself, which only root and the port group may run and which
// carries the capability its port grant needs. Where the user may not run
// it, the launcher says in one line who may use the card and what to do,
// instead of the shell's bare "Permission denied".
#pragma once

#include <string>
#include <string_view>

namespace port_grant {

// Where the user stands with the port group.
enum class GroupStanding {
  kNoGroup,             // the group does not exist (the package is not set up)
  kNotListed,           // the group database does not list the user
  kListedNotInSession,  // listed, but this session began before: log in again
  kInSession,           // the session carries the group
};

struct LaunchFacts {
  std::string_view program;  // "aiotest"
  std::string_view path;     // the program itself
  std::string_view group;    // the port group
  std::string_view user;     // the real user's login name ("" when unknown)
  GroupStanding standing = GroupStanding::kInSession;
  int error = 0;  // errno of the refused exec
};

// The one line (without its line end and the program's name) for an exec
// of the program that failed.
std::string DescribeLaunchFailure(const LaunchFacts& facts);

// Where the real user stands with group, from the group database and the
// process's own groups.
GroupStanding StandingInGroup(std::string_view group);

// Executes path with argv; returns only when that failed, after the line on
// standard error, with refusal_status for the caller to exit with.
int Launch(std::string_view program, const char* path, int refusal_status, char** argv);

}  // namespace port_grant
