// Shedding the privileges a program was started with once it holds its port
// grant: ioperm permissions survive the change of user and the loss of every
// capability, so the rest of the run needs none of them.
#pragma once

#include <sys/types.h>

namespace port_grant {

struct PrivilegeDrop {
  bool ok;
  const char* step;  // the step that failed, when !ok
  int error;         // its errno, or 0 when the check after the drop failed
};

// The user and group a program ends up as.
struct DropTarget {
  uid_t uid;
  gid_t gid;
};

// Where the drop leads: the real user, unless that is root. A program that
// root started goes to the user who ran sudo (SUDO_UID and SUDO_GID, trusted
// only because the real user is root, and only when both are plain numbers
// other than 0), or else to nobody_uid/nobody_gid: it never keeps uid 0.
DropTarget ChooseDropTarget(uid_t real_uid, gid_t real_gid, const char* sudo_uid,
                            const char* sudo_gid, uid_t nobody_uid, gid_t nobody_gid);

// Keeps the process from being traced or dumped: set before the port grant
// so that no debugger attached by an ordinary user can ever use it.
bool MakeUntraceable();

// Sets no_new_privs, sets the supplementary groups when running as root to
// those of the user it becomes (a sudo user's own groups; nobody the port
// group alone, where it exists; a set-user-ID run none of root's), sets
// every group and user id to those of ChooseDropTarget (a set-user-ID
// program goes back to its caller; one started by root to the sudo user or
// nobody), empties all capability sets, keeps the process non-dumpable (a
// change of user may reset that), and then checks that all of this holds.
PrivilegeDrop DropPrivileges();

// Removes what would make the terminal library read a user's own terminal
// descriptions (TERMINFO, TERMINFO_DIRS, TERMCAP, and HOME for
// ~/.terminfo), so a process holding the port grant parses only the
// system's.
void ForgetUserTerminfo();

// True when the capability (a CAP_* number) is in the effective set.
bool HasEffectiveCapability(int capability);

}  // namespace port_grant
