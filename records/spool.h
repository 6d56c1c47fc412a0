// Checks kept while their store is out of reach: each one a file in a
// spool folder, with the store it is for (its name with any password
// masked: the password comes again from where it came from when the file
// is sent) and the check's reports. The next run whose store answers sends
// that store's files first, oldest first; a file is claimed by renaming it
// into sending/ under a name of the claiming process before it is sent, so
// two runs never send one twice. A check the store refuses for good moves
// to refused/ beside them and is not tried again.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "records/store.h"
#include "records/target.h"

namespace records {

// Why a check cannot be kept, in one line.
class SpoolError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct SpoolFolder {
  std::string path;
  bool shared = false;  // the package's folder: files readable by its group
};

// The package's spool folder, used by the packaged real programs where it
// exists.
inline constexpr const char* kSharedSpool = "/var/spool/veltrix";

// The user's spool folder: $XDG_STATE_HOME/veltrix/spool, by default
// ~/.local/state/veltrix/spool. Empty where there is no home.
std::string UserSpool();

// Where this program keeps its checks: the package's folder for a real
// program installed under /usr where that folder exists, else the user's.
SpoolFolder ChooseSpool(bool simulated);

// The store a spooled check is for, as it is written in its file.
std::string SpoolKey(const Target& target);

// Keeps the check in the folder (created 0700 for the user's) and returns
// its file's path; into refused/ when refused says why the store will
// never take it. Throws SpoolError.
std::string SpoolCheck(const SpoolFolder& folder, const Target& target,
                       const std::string& report_json, const std::string& report_text,
                       const std::string& spooled_by, const std::string& refused = "");

struct SpoolSent {
  int sent = 0;
  // A line for each check refused for good: where it is now, and why.
  std::vector<std::string> refused;
  // Why the rest could not be sent (the store went away); "" if none left.
  std::string stopped;
};

// Sends the folder's checks for the open store, oldest first.
SpoolSent SendSpooled(const SpoolFolder& folder, Store& store);

// Moves the folder's checks for the target into refused/ (the store will
// never take them: reason).
SpoolSent RefuseSpooled(const SpoolFolder& folder, const Target& target, const std::string& reason);

// How many checks the folder keeps, refused ones left out.
int SpooledCount(const std::string& folder);

}  // namespace records
