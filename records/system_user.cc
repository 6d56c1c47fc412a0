#include "records/system_user.h"

#include <pwd.h>
#include <unistd.h>

namespace records {

std::string SystemUser() {
  char buffer[4096];
  passwd user{};
  passwd* found = nullptr;
  const uid_t uid = getuid();
  if (getpwuid_r(uid, &user, buffer, sizeof buffer, &found) == 0 && found && found->pw_name) {
    return found->pw_name;
  }
  return std::to_string(uid);
}

}  // namespace records
