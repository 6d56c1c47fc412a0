// aiorecords export: the matching checks for a fleet's own tools, oldest
// first, streamed to standard output: CSV (a header row, RFC 4180 quoting,
// CRLF line ends) or a JSON array of the stored reports, each with its
// record_id.
#include <ostream>

#include "aiorecords/commands.h"
#include "aiorecords/exit_status.h"
#include "aiorecords/export_csv.h"
#include "aiorecords/subcommand_options.h"
#include "check_report/report_json.h"
#include "platform/message.h"
#include "records/report_reader.h"

namespace aiorecords {

int RunExport(CommandContext& context, int argc, char** argv) {
  records::ListFilter filter;
  enum class Form { kNone, kJson, kCsv } form = Form::kNone;
  std::vector<SubcommandOption> options = FilterOptions(filter);
  // One form an export: --csv and --json together are refused, whatever
  // their order.
  const auto take_form = [&form](Form taken) {
    return [&form, taken](const std::string&) {
      if (form != Form::kNone && form != taken) {
        return std::string(taken == Form::kCsv ? "not with --json" : "not with --csv") +
               ": one form an export";
      }
      form = taken;
      return std::string();
    };
  };
  options.push_back({"json", false, take_form(Form::kJson)});
  options.push_back({"csv", false, take_form(Form::kCsv)});
  std::vector<std::string> operands;
  const std::string refusal = ParseSubcommand(context, argc, argv, options, operands);
  if (!refusal.empty()) return Refuse(context, refusal);
  if (!operands.empty()) return Refuse(context, "export takes no operand: " + Shown(operands[0]));
  if (form == Form::kNone) return Refuse(context, "export needs --json or --csv");
  bool usage = false;
  const auto store = OpenStore(context, records::Access::kRead, &usage);
  if (!store) return usage ? kExitUsage : kExitStore;
  std::ostream& out = *context.out;
  long long count = 0;
  std::string skipped;
  if (form == Form::kCsv) WriteCsvHeader(out);
  if (form == Form::kJson) out << "[";
  try {
    const records::ExportContent content{.reports = form == Form::kJson,
                                         .details = form == Form::kCsv};
    records::ExportChecks(*store, filter, content, [&](const records::ExportRow& row) {
      if (form == Form::kCsv) {
        WriteCsvRow(out, row);
      } else {
        // A stored report this program cannot write out again (one nested
        // deeper than any import takes, stored by an older version) is
        // named and left out; the export goes on.
        if (const std::string why = records::ReportRefusal(row.report_json); !why.empty()) {
          platform::Message(*context.err, context.program)
              << "check " << row.check.id << ": not exported: its stored report is " << why;
          skipped += skipped.empty() ? "" : ", ";
          skipped += std::to_string(row.check.id);
          return;
        }
        out << (count == 0 ? "\n" : ",\n")
            << check_report::WithRecordId(row.report_json, row.check.id);
      }
      ++count;
    });
  } catch (const records::StoreError& error) {
    out.flush();
    platform::Message(*context.err, context.program)
        << "the store " << store->target().shown << " " << error.what();
    return kExitStore;
  }
  if (form == Form::kJson) out << (count == 0 ? "]\n" : "\n]\n");
  out.flush();
  if (!out) {
    platform::Message(*context.err, context.program)
        << "the export cannot be written to standard output";
    return kExitUsage;
  }
  if (count == 0 && skipped.empty()) {
    platform::Message(*context.err, context.program) << "no check matches";
    return kExitNothing;
  }
  return skipped.empty() ? kExitOk : kExitNothing;
}

}  // namespace aiorecords
