// aiorecords show ID: a line saying which check it is (number, time,
// station, operator, real or simulated card, id), a line with its order,
// customer and note where given, a line saying who redacted it and when
// where it was, lines saying who stored it, when, and from which file or
// spool, then the check's text report as aiocheck printed it.
#include <cerrno>
#include <cstdlib>
#include <ostream>
#include <utility>

#include "aiorecords/commands.h"
#include "aiorecords/exit_status.h"
#include "aiorecords/subcommand_options.h"
#include "platform/command_line.h"
#include "platform/message.h"
#include "platform/utc_time.h"
#include "records/queries.h"

namespace aiorecords {

int RunShow(CommandContext& context, int argc, char** argv) {
  std::vector<std::string> operands;
  const std::string refusal = ParseSubcommand(context, argc, argv, {}, operands);
  if (!refusal.empty()) return Refuse(context, refusal);
  if (operands.size() != 1) return Refuse(context, "show takes one check id");
  if (!IsCheckName(operands[0])) {
    return Refuse(context, "show " + Shown(operands[0]) + ": not a check id");
  }
  bool usage = false;
  const auto store = OpenStore(context, records::Access::kRead, &usage);
  if (!store) return usage ? kExitUsage : kExitStore;
  int status = kExitOk;
  const auto id = NamedCheck(context, *store, operands[0], &status);
  if (!id) return status;
  std::optional<records::StoredReport> report;
  try {
    report = records::LoadReport(*store, *id);
  } catch (const records::StoreError& error) {
    platform::Message(*context.err, context.program)
        << "the store " << store->target().shown << " " << error.what();
    return kExitStore;
  }
  if (!report) {
    platform::Message(*context.err, context.program)
        << "no check " << *id << " in " << store->target().shown;
    return kExitNothing;
  }
  // Which check, when, where, on what card and by what id, as the store
  // holds them; then the text as aiocheck wrote it (its serial numbers and
  // names are already escaped there; an imported report may lack the text).
  *context.out << "check " << *id << "  " << platform::FormatLocal(report->started_us)
               << "  station " << Shown(report->station) << "  operator "
               << (report->operator_name.empty() ? "-" : Shown(report->operator_name))
               << (report->simulated ? "  simulated card" : "  real card") << "  id "
               << (report->check_id.empty() ? "-" : Shown(report->check_id)) << "\n";
  // What it was for, where given, and who blanked its customer and note.
  std::string terms;
  for (const auto& [word, text] :
       {std::pair{"order ", &report->terms.order}, std::pair{"customer ", &report->terms.customer},
        std::pair{"note ", &report->terms.note}}) {
    if (*text && !(*text)->empty())
      terms += (terms.empty() ? word : "  " + std::string(word)) + Shown(**text);
  }
  if (!terms.empty()) *context.out << terms << "\n";
  if (report->redacted_by || report->redacted_us) {
    *context.out << "redacted by " << Shown(report->redacted_by.value_or("-")) << " at "
                 << (report->redacted_us ? platform::FormatLocal(*report->redacted_us) : "-")
                 << "\n";
  }
  // Who stored it, when, and how it came, where the store knows.
  if (report->stored_by) *context.out << "stored by " << Shown(*report->stored_by) << "\n";
  if (report->stored_us) {
    *context.out << "stored at " << platform::FormatLocal(*report->stored_us) << "\n";
  }
  if (report->imported_from) {
    *context.out << "imported from " << Shown(*report->imported_from) << "\n";
  }
  if (report->spooled_by) *context.out << "spooled by " << Shown(*report->spooled_by) << "\n";
  if (report->text.empty()) {
    *context.out << report->json << "\n";
  } else {
    *context.out << Shown(report->text, true);
  }
  return kExitOk;
}

}  // namespace aiorecords
