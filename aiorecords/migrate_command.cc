// aiorecords migrate: brings the store to this program's schema version,
// in one transaction. No other command or program migrates a store: until
// every station runs the new programs, the older ones still write to it,
// so its owner chooses the moment.
#include <ostream>

#include "aiorecords/commands.h"
#include "aiorecords/exit_status.h"
#include "aiorecords/subcommand_options.h"
#include "platform/message.h"
#include "records/store.h"

namespace aiorecords {

int RunMigrate(CommandContext& context, int argc, char** argv) {
  std::vector<std::string> operands;
  const std::string refusal = ParseSubcommand(context, argc, argv, {}, operands);
  if (!refusal.empty()) return Refuse(context, refusal);
  if (!operands.empty()) return Refuse(context, "migrate takes no operands");
  context.note_older_store = false;
  bool usage = false;
  const auto store = OpenStore(context, records::Access::kRead, &usage);
  if (!store) return usage ? kExitUsage : kExitStore;
  int was = 0;
  try {
    was = store->Migrate();
  } catch (const records::StoreError& error) {
    platform::Message(*context.err, context.program)
        << "the store " << store->target().shown << " " << error.what();
    return kExitStore;
  }
  if (was == records::kSchemaVersion) {
    *context.out << "the store " << Shown(store->target().shown) << " has schema version " << was
                 << " already\n";
  } else {
    *context.out << "the store " << Shown(store->target().shown) << " migrated from schema version "
                 << was << " to " << records::kSchemaVersion << "\n";
  }
  return kExitOk;
}

}  // namespace aiorecords
