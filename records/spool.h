// Checks kept while their store is out of reach: each one a file in a
// spool folder, with the store it is for (its name with any password
// masked: the password comes again from where it came from when the file
// is sent) and the check's reports. The next run whose store answers sends
// that store's files first, oldest first. A sender claims a file by taking
// an flock on it and renaming it into sending/ under a name of its own,
// and holds the lock until the file is sent, so two runs never send one
// twice, and a file left in sending/ by a sender that died (the lock goes
// with the process) is claimed again by the next run; a check the store
// already holds with the same report counts as sent, so one written just
// before its sender died is not written twice. A check the store refuses
// for good moves to refused/ beside them, with FILE.reason saying why, and
// is not tried again.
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

// Whether a store that failed so will never take a check: one of a newer
// schema. Any other error may pass (the store comes back).
bool RefusedForGood(const StoreError& error);

// Keeps the check in the folder (created 0700 for the user's) and returns
// its file's path; into refused/, its reason beside it, when refused says
// why the store will never take it. Throws SpoolError.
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

// Sends the folder's checks for the open store, oldest first, those left
// in sending/ by a sender that died among them.
SpoolSent SendSpooled(const SpoolFolder& folder, Store& store);

// What a store that cannot be opened means for the folder's checks for the
// target: where RefusedForGood(error), they move to refused/ (listed in
// the result); after any other error they wait for a later run.
SpoolSent SettleUnopened(const SpoolFolder& folder, const Target& target, const StoreError& error);

// The checks for the target that were refused for good earlier, oldest
// first, each as "FILE: REASON" (the reason kept beside it), and those in
// refused/ that are no spooled check at all.
std::vector<std::string> RefusedEarlier(const SpoolFolder& folder, const Target& target);

namespace test_hooks {
enum class SendStep {
  kClaimed,  // the file claimed, before the store is asked for its check
  kWritten,  // the check written, before its file is removed
};
#ifdef VELTRIX_TEST_HOOKS
// Called at each step of sending a spooled check, with the claimed file
// (test builds only).
extern void (*while_sending)(SendStep step, const std::string& claimed);
#endif
}  // namespace test_hooks

}  // namespace records
