// aiorecords report ID [--html FILE]: a stored check's service report as a
// page (report_page/), made from the JSON report stored with it and the
// card's checks before it; to standard output without --html.
#include <cerrno>
#include <cstdlib>
#include <ostream>

#include "aiorecords/commands.h"
#include "aiorecords/exit_status.h"
#include "aiorecords/subcommand_options.h"
#include "check_report/report_json.h"
#include "output_file/output_file.h"
#include "output_file/output_target.h"
#include "platform/command_line.h"
#include "platform/message.h"
#include "records/queries.h"
#include "report_page/check_page.h"
#include "report_records/page_records.h"

namespace aiorecords {

// Writes a page to path ("-": standard output, through the command's
// stream); false after a line on err.
bool WritePage(CommandContext& context, const std::string& option, const std::string& path,
               const std::string& page) {
  std::string error;
  if (path == output_file::kStandardOutput) {
    *context.out << page;
    context.out->flush();
    if (*context.out) return true;
    error = "standard output cannot be written";
  } else if (output_file::WriteOutput(path, page, error)) {
    return true;
  }
  platform::Message(*context.err, context.program) << option << " " << Shown(path) << ": " << error;
  return false;
}

// --html FILE, refused at once where it cannot take a page.
SubcommandOption HtmlOption(std::string& path) {
  return {"html", true, [&path](const std::string& value) {
            path = value;
            return output_file::RefusalAtStart(value);
          }};
}

int RunReport(CommandContext& context, int argc, char** argv) {
  std::string html = std::string(output_file::kStandardOutput);
  std::vector<std::string> operands;
  const std::string refusal = ParseSubcommand(context, argc, argv, {HtmlOption(html)}, operands);
  if (!refusal.empty()) return Refuse(context, refusal);
  if (operands.size() != 1) return Refuse(context, "report takes one check id");
  if (!IsCheckName(operands[0])) {
    return Refuse(context, "report " + Shown(operands[0]) + ": not a check id");
  }
  bool usage = false;
  auto store = OpenStore(context, records::Access::kRead, &usage);
  if (!store) return usage ? kExitUsage : kExitStore;
  int status = kExitOk;
  const auto number = NamedCheck(context, *store, operands[0], &status);
  if (!number) return status;
  const long long id = *number;
  std::optional<records::StoredReport> stored;
  check_report::Report report;
  report_page::CardRecords earlier;
  std::string error;
  try {
    stored = records::LoadReport(*store, id);
    if (stored) {
      report = check_report::ReadReport(stored->json);
      earlier = report_records::EarlierChecks(*store, report, id, error);
    }
  } catch (const records::StoreError& e) {
    error = e.what();
  }
  if (!error.empty()) {
    platform::Message(*context.err, context.program)
        << "the store " << store->target().shown << " " << error;
    return kExitStore;
  }
  if (!stored) {
    platform::Message(*context.err, context.program)
        << "no check " << id << " in " << store->target().shown;
    return kExitNothing;
  }
  if (!report.record_id) report.record_id = id;
  // Written with the user's own file mode: the store's umask goes with it.
  store.reset();
  report_page::RunFacts stored_facts;
  stored_facts.stored_started_us = stored->started_us;
  stored_facts.redacted_by = stored->redacted_by;
  stored_facts.redacted_us = stored->redacted_us;
  const std::string page = report_page::CheckPage(report, earlier, stored_facts);
  return WritePage(context, "--html", html, page) ? kExitOk : kExitUsage;
}

}  // namespace aiorecords
