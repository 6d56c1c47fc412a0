// aiorecords sync: sends by hand the checks kept in the spool folders
// while the store was out of reach (records/spool.h), as the next aiocheck
// whose store answers would, and lists what it could not send and why:
// the checks refused earlier with the reasons kept beside them, those
// refused now, and what was left for a later run.
#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "aiorecords/commands.h"
#include "aiorecords/exit_status.h"
#include "aiorecords/subcommand_options.h"
#include "platform/message.h"
#include "records/spool.h"
#include "records/store.h"

namespace aiorecords {
namespace {

// The folders a check for this store may be kept in: the package's and
// the user's, each once.
std::vector<records::SpoolFolder> Folders() {
  std::vector<records::SpoolFolder> folders = {records::ChooseSpool(false),
                                               {records::UserSpool(), false}};
  if (folders[0].path == folders[1].path || folders[1].path.empty()) folders.pop_back();
  return folders;
}

void ListEarlier(CommandContext& context, const std::vector<records::SpoolFolder>& folders,
                 const records::Target& target) {
  for (const records::SpoolFolder& folder : folders) {
    for (const std::string& line : records::RefusedEarlier(folder, target)) {
      *context.out << "refused earlier: " << Shown(line) << "\n";
    }
  }
}

// Lists the checks refused now; true when there was one.
bool ListRefused(CommandContext& context, const records::SpoolSent& result) {
  for (const std::string& line : result.refused) {
    *context.out << "refused for good: " << Shown(line) << "\n";
  }
  return !result.refused.empty();
}

}  // namespace

int RunSync(CommandContext& context, int argc, char** argv) {
  std::vector<std::string> operands;
  const std::string refusal = ParseSubcommand(context, argc, argv, {}, operands);
  if (!refusal.empty()) return Refuse(context, refusal);
  if (!operands.empty()) return Refuse(context, "sync takes no operands");
  const std::vector<records::SpoolFolder> folders = Folders();
  // A store that will never take them (a newer schema) has its checks
  // refused as a check's run would refuse them.
  const auto unopened = [&](const records::Target& target, const records::StoreError& error) {
    ListEarlier(context, folders, target);
    for (const records::SpoolFolder& folder : folders) {
      ListRefused(context, records::SettleUnopened(folder, target, error));
    }
  };
  bool usage = false;
  const auto store = OpenStore(context, records::Access::kWrite, &usage, unopened);
  if (!store) return usage ? kExitUsage : kExitStore;
  const std::string shown = Shown(store->target().shown);
  ListEarlier(context, folders, store->target());
  int sent = 0;
  bool refused = false;
  bool stopped = false;
  for (const records::SpoolFolder& folder : folders) {
    const records::SpoolSent result = records::SendSpooled(folder, *store);
    sent += result.sent;
    refused = ListRefused(context, result) || refused;
    if (!result.stopped.empty()) {
      *context.out << "not sent, kept in " << Shown(folder.path) << ": the store " << shown << " "
                   << Shown(result.stopped) << "\n";
      stopped = true;
    }
  }
  *context.out << "sent " << sent << " spooled check" << (sent == 1 ? "" : "s") << " to " << shown
               << "\n";
  if (stopped) return kExitStore;
  return refused ? kExitNothing : kExitOk;
}

}  // namespace aiorecords
