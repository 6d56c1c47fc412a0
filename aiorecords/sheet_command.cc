// aiorecords sheet: a span's checks at a glance (a station's day): each
// check on one line with its verdict (marked where not complete or with
// marginal figures) and first failing check, the cards of those checks that
// drift toward a limit, and the counts per verdict and per station; with
// --html FILE the same as a page to print.
#include <algorithm>
#include <array>
#include <ostream>
#include <vector>

#include "aiorecords/aligned_columns.h"
#include "aiorecords/check_marks.h"
#include "aiorecords/commands.h"
#include "aiorecords/exit_status.h"
#include "aiorecords/sheet_span.h"
#include "aiorecords/subcommand_options.h"
#include "platform/message.h"
#include "platform/utc_time.h"
#include "records/span_checks.h"
#include "report_records/sheet_records.h"

namespace aiorecords {
namespace {

const char* BenchText(report_page::SheetBench bench) {
  switch (bench) {
    case report_page::SheetBench::kSimulated:
      return "simulated cards alone";
    case report_page::SheetBench::kAll:
      return "real and simulated cards";
    case report_page::SheetBench::kReal:
      break;
  }
  return "real cards (simulated ones left out)";
}

std::string CountText(const report_page::SheetCount& c) {
  return std::to_string(c.checks) + (c.checks == 1 ? " check" : " checks") + ", PASS " +
         std::to_string(c.pass) + ", PASS not complete " + std::to_string(c.pass_not_complete) +
         ", FAIL " + std::to_string(c.fail);
}

void WriteText(std::ostream& out, const report_page::DaySheet& sheet) {
  out << "day sheet from " << sheet.from << " to " << sheet.to << ", "
      << (sheet.station ? "station " + Shown(*sheet.station) : std::string("every station")) << ", "
      << BenchText(sheet.bench) << "\n";
  // Aligned columns: each as wide as its widest cell, in characters.
  constexpr size_t kColumns = 6;
  std::vector<std::array<std::string, kColumns>> rows = {
      {"id", "time", "station", "serial", "verdict", "first failing check"}};
  for (const report_page::SheetCheck& c : sheet.checks) {
    // The marks in the verdict's own column, as list has them: a PASS that
    // left a check out never reads as a plain PASS.
    std::string verdict = c.verdict + (c.simulated ? " (simulated)" : "");
    if (const std::string marks = VerdictMarks(!c.not_complete, c.marginal); !marks.empty()) {
      verdict += " " + marks;
    }
    rows.push_back({std::to_string(c.id), c.when, Shown(c.station),
                    c.serial ? Shown(*c.serial) : "-", verdict, c.first_failing});
  }
  if (sheet.checks.empty()) rows.clear();
  WriteAligned(out, rows);
  for (const report_page::SheetDrift& card : sheet.drift) {
    for (const report_page::DriftFlag& d : card.drift) {
      const records::Drift drift{d.figure, d.unit,   d.oldest_id, d.newest_id,
                                 d.oldest, d.newest, d.change,    d.limit};
      out << "drifting: card " << Shown(card.serial) << " " << DriftText(drift) << "\n";
    }
  }
  for (const report_page::SheetCount& c : report_page::SheetCounts(sheet.checks)) {
    out << (c.station.empty() ? std::string("all") : "station " + Shown(c.station)) << ": "
        << CountText(c) << "\n";
  }
}

}  // namespace

int RunSheet(CommandContext& context, int argc, char** argv) {
  std::optional<std::string> since, until;
  records::ListFilter filter;
  filter.simulated = false;  // training runs only when asked for
  std::string html;
  const auto text = [](std::optional<std::string>& into) {
    return [&into](const std::string& v) {
      into = v;
      return std::string();
    };
  };
  std::vector<SubcommandOption> options = {{"since", true, text(since)},
                                           {"until", true, text(until)},
                                           {"station", true, text(filter.station)},
                                           HtmlOption(html)};
  for (SubcommandOption& kind : KindOptions(filter.simulated)) options.push_back(std::move(kind));
  std::vector<std::string> operands;
  const std::string refusal = ParseSubcommand(context, argc, argv, options, operands);
  if (!refusal.empty()) return Refuse(context, refusal);
  if (!operands.empty()) return Refuse(context, "sheet takes no operand: " + Shown(operands[0]));
  std::string why;
  const auto span = SheetSpanOf(since, until, platform::NowMicroseconds(), why);
  if (!span) return Refuse(context, why);
  filter.since_us = span->since_us;
  filter.until_us = span->until_us;
  bool usage = false;
  auto store = OpenStore(context, records::Access::kRead, &usage);
  if (!store) return usage ? kExitUsage : kExitStore;
  report_page::DaySheet sheet;
  try {
    const std::vector<records::CheckSummary> checks = records::SpanChecks(*store, filter);
    sheet = report_records::DaySheetOf(
        filter, checks, records::DriftingCards(*store, checks, *filter.until_us, filter.simulated));
  } catch (const records::StoreError& error) {
    platform::Message(*context.err, context.program)
        << "the store " << store->target().shown << " " << error.what();
    return kExitStore;
  }
  // Written once the store and its umask are gone.
  store.reset();
  if (!html.empty()) {
    if (!WritePage(context, "--html", html, report_page::SheetPage(sheet))) return kExitUsage;
  } else {
    WriteText(*context.out, sheet);
  }
  // The sheet of an empty span is written too; the status says it is empty.
  if (sheet.checks.empty()) {
    platform::Message(*context.err, context.program) << "no check in the span";
    return kExitNothing;
  }
  return kExitOk;
}

}  // namespace aiorecords
