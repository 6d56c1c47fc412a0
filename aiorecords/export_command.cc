// aiorecords export: the matching checks for a fleet's own tools, oldest
// first, streamed to standard output: CSV (a header row, RFC 4180 quoting,
// CRLF line ends) or a JSON array of the stored reports, each with its
// record_id.
#include <cstdio>
#include <ostream>

#include "aiorecords/commands.h"
#include "aiorecords/exit_status.h"
#include "aiorecords/subcommand_options.h"
#include "check_report/report_json.h"
#include "platform/message.h"
#include "records/report_reader.h"

namespace aiorecords {
namespace {

// A field as RFC 4180 has it: quoted, with quotes doubled, where it holds a
// comma, a quote or a line end.
std::string CsvField(const std::string& text) {
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string quoted = "\"";
  for (const char c : text) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + "\"";
}

std::string Number(const std::optional<double>& value) {
  if (!value) return "";
  char text[40];
  std::snprintf(text, sizeof text, "%.10g", *value);
  return text;
}

std::string Integer(const std::optional<int64_t>& value) {
  return value ? std::to_string(*value) : "";
}

constexpr const char* kCsvHeader =
    "id,started,ended,station,operator,program,version,address,range,serial,stored_address,"
    "verdict,failing,offset_codes,gain_percent,inl_codes,dnl_codes,conversion_us\r\n";

void WriteCsvRow(std::ostream& out, const records::ExportRow& row) {
  const records::CheckSummary& c = row.check;
  const records::HistoryRow& f = row.figures;
  using trend_figures::At, trend_figures::Figure;
  const std::string fields[] = {std::to_string(c.id),
                                c.started,
                                c.ended,
                                c.station,
                                c.operator_name,
                                c.program,
                                c.version,
                                Integer(c.address),
                                c.range,
                                c.serial.value_or(""),
                                Integer(c.stored_address),
                                c.verdict,
                                c.failing,
                                Number(At(f.value, Figure::kOffset)),
                                Number(At(f.value, Figure::kGain)),
                                Number(At(f.value, Figure::kInl)),
                                Number(At(f.value, Figure::kDnl)),
                                Number(f.conversion_us)};
  bool first = true;
  for (const std::string& field : fields) {
    if (!first) out << ',';
    out << CsvField(field);
    first = false;
  }
  out << "\r\n";
}

}  // namespace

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
  if (form == Form::kCsv) out << kCsvHeader;
  if (form == Form::kJson) out << "[";
  try {
    records::ExportChecks(*store, filter, [&](const records::ExportRow& row) {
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
