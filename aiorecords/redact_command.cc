// aiorecords redact ID: blanks a check's customer and note, in the store's
// columns and in its stored report, and records who did it and when. The
// store's owner alone may; a store of an older schema is migrated first.
// A check redacted already is left as it is, and said so.
#include <ostream>

#include "aiorecords/commands.h"
#include "aiorecords/exit_status.h"
#include "aiorecords/subcommand_options.h"
#include "platform/message.h"
#include "platform/utc_time.h"
#include "records/redaction.h"

namespace aiorecords {

int RunRedact(CommandContext& context, int argc, char** argv) {
  std::vector<std::string> operands;
  const std::string refusal = ParseSubcommand(context, argc, argv, {}, operands);
  if (!refusal.empty()) return Refuse(context, refusal);
  if (operands.size() != 1) return Refuse(context, "redact takes one check id");
  if (!IsCheckName(operands[0])) {
    return Refuse(context, "redact " + Shown(operands[0]) + ": not a check id");
  }
  context.note_older_store = false;  // the refusal below says it
  bool usage = false;
  const auto store = OpenStore(context, records::Access::kRead, &usage);
  if (!store) return usage ? kExitUsage : kExitStore;
  const std::string shown = store->target().shown;
  const auto refused = [&](const std::string& why) {
    platform::Message(*context.err, context.program)
        << "redact: the store " << shown << " " << why << "; nothing changed";
    return kExitRefused;
  };
  try {
    records::RefuseOlderStore(*store);
  } catch (const records::RedactionRefused& error) {
    return refused(std::string(error.what()) + " (" + context.program + " migrate)");
  }
  int status = kExitOk;
  const auto id = NamedCheck(context, *store, operands[0], &status);
  if (!id) return status;
  std::optional<records::Redaction> done;
  try {
    done = records::RedactCheck(*store, *id);
  } catch (const records::RedactionRefused& error) {
    return refused(error.what());
  } catch (const records::StoreError& error) {
    platform::Message(*context.err, context.program)
        << "the store " << shown << " " << error.what();
    return kExitStore;
  }
  if (!done) {
    platform::Message(*context.err, context.program) << "no check " << *id << " in " << shown;
    return kExitNothing;
  }
  *context.out << "check " << *id << (done->already ? " was redacted already by " : " redacted by ")
               << Shown(done->by) << " at " << platform::FormatLocal(done->at_us)
               << (done->already
                       ? "; nothing changed\n"
                       : ": its customer and note blanked, in the store and its report\n");
  return kExitOk;
}

}  // namespace aiorecords
