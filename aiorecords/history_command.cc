// aiorecords history SERIAL: every check of a card, oldest first, one
// column a trend figure (a check not complete or with figures marginal
// marked at its line's end), the change from the first check to the last, and
// the figures that drift toward their limits; with --html FILE the same as
// a page with each figure drawn over time against its limits, and with
// --plot FILE that page's picture alone.
#include <algorithm>
#include <cstdio>
#include <ostream>

#include "aiorecords/check_marks.h"
#include "aiorecords/commands.h"
#include "aiorecords/exit_status.h"
#include "aiorecords/subcommand_options.h"
#include "output_file/output_file.h"
#include "platform/message.h"
#include "platform/utc_time.h"
#include "records/drift.h"
#include "report_page/history_chart.h"
#include "report_page/history_page.h"
#include "report_records/page_records.h"
#include "svg_chart/svg_chart.h"

namespace aiorecords {
namespace {

std::string Figure(const std::optional<double>& value, const char* format) {
  if (!value) return "-";
  char text[32];
  std::snprintf(text, sizeof text, format, *value);
  return text;
}

std::string Column(const std::string& text, int width) {
  return text.size() >= static_cast<size_t>(width) ? text + " "
                                                   : text + std::string(width - text.size(), ' ');
}

// A trend figure's column heading: its name, and its unit where it is a
// percentage (the others are in codes).
std::string Heading(const trend_figures::FigureSpec& f) {
  return std::string(f.name) + (f.unit == "%" ? " %" : "");
}

int Width(const trend_figures::FigureSpec& f) {
  return std::max(9, static_cast<int>(Heading(f).size()) + 1);
}

// The change of one figure from the first check that measured it to the
// last, to the figure's decimals, or "" where fewer than two did.
std::string Change(const std::vector<records::HistoryRow>& rows,
                   const trend_figures::FigureSpec& f) {
  const std::optional<double>* first = nullptr;
  const std::optional<double>* last = nullptr;
  for (const auto& row : rows) {
    const std::optional<double>& value = trend_figures::At(row.value, f.figure);
    if (!value) continue;
    if (!first) first = &value;
    last = &value;
  }
  if (!first || first == last) return "";
  char change[48];
  std::snprintf(change, sizeof change, "%+.*f", f.decimals, **last - **first);
  return std::string(f.name) + " " + change + " " + std::string(f.unit);
}

}  // namespace

std::string DriftText(const records::Drift& d) {
  return d.figure + " " + Figure(d.oldest, "%+.3f") + " -> " + Figure(d.newest, "%+.3f") + " " +
         d.unit + " (checks " + std::to_string(d.oldest_id) + " to " + std::to_string(d.newest_id) +
         ", change " + Figure(d.change, "%+.3f") + ", more than half its limit " +
         Figure(d.limit, "%.3f") + ")";
}

int RunHistory(CommandContext& context, int argc, char** argv) {
  std::vector<std::string> operands;
  std::optional<std::string> plot;
  std::string html;
  std::optional<bool> simulated = false;  // training runs only when asked for
  std::vector<SubcommandOption> options = {{"plot", true,
                                            [&plot](const std::string& v) {
                                              if (v.empty())
                                                return std::string("an empty file name");
                                              plot = v;
                                              return std::string();
                                            }},
                                           HtmlOption(html)};
  for (SubcommandOption& kind : KindOptions(simulated)) options.push_back(std::move(kind));
  const std::string refusal = ParseSubcommand(context, argc, argv, options, operands);
  if (!refusal.empty()) return Refuse(context, refusal);
  if (plot && *plot == "-" && html == "-") {
    return Refuse(context, "--html -: standard output already takes --plot");
  }
  if (operands.size() != 1) return Refuse(context, "history takes one serial number");
  bool usage = false;
  auto store = OpenStore(context, records::Access::kRead, &usage);
  if (!store) return usage ? kExitUsage : kExitStore;
  std::vector<records::HistoryRow> rows;
  try {
    rows = records::CardChecks(*store, operands[0], simulated);
  } catch (const records::StoreError& error) {
    platform::Message(*context.err, context.program)
        << "the store " << store->target().shown << " " << error.what();
    return kExitStore;
  }
  if (rows.empty()) {
    platform::Message(*context.err, context.program)
        << "no check of the card " << Shown(operands[0]);
    return kExitNothing;
  }
  if (!html.empty()) {
    // The page instead of the table (with the plot too, where asked),
    // written once the store and its umask are gone.
    store.reset();
    const std::string page =
        report_page::HistoryPage(operands[0], report_records::HistoryChecksOf(rows),
                                 report_records::DriftFlagsOf(records::FindDrift(rows)));
    if (!WritePage(context, "--html", html, page)) return kExitUsage;
    if (!plot) return kExitOk;
  }
  // With the plot on standard output, the table goes to standard error.
  std::ostream& out = plot && *plot == "-" ? *context.err : *context.out;
  out << "card " << Shown(operands[0]) << ": " << rows.size()
      << (rows.size() == 1 ? " check\n" : " checks\n");
  const auto& figures = trend_figures::Figures();
  out << Column("id", 8) << Column("time", 26) << Column("verdict", 8);
  for (const trend_figures::FigureSpec& f : figures) out << Column(Heading(f), Width(f));
  out << "conv. us\n";
  for (const auto& r : rows) {
    out << Column(std::to_string(r.id), 8) << Column(platform::FormatLocal(r.started_us), 26)
        << Column(r.verdict, 8);
    for (const trend_figures::FigureSpec& f : figures) {
      const std::optional<double>& value = trend_figures::At(r.value, f.figure);
      out << Column(value ? trend_figures::Shown(f, *value) : "-", Width(f));
    }
    const std::string marks = VerdictMarks(r.complete, r.marginal);
    out << Figure(r.conversion_us, "%.2f") << (marks.empty() ? "" : "  " + marks) << "\n";
  }
  std::string changes;
  for (const trend_figures::FigureSpec& f : figures) {
    const std::string part = Change(rows, f);
    if (!part.empty()) changes += (changes.empty() ? "" : ", ") + part;
  }
  for (const records::Drift& d : records::FindDrift(rows))
    out << "drifting: " << DriftText(d) << "\n";
  out << "change from the first check to the last: " << (changes.empty() ? "none" : changes)
      << "\n";
  if (plot) {
    // Written whole or not at all, as every report file, with the user's
    // own file mode (the store's umask goes with the store).
    store.reset();
    std::string error;
    const std::string svg = svg_chart::Standalone(
        report_page::HistoryChartSvg(operands[0], report_records::HistoryChecksOf(rows)));
    if (!output_file::WriteOutput(*plot, svg, error)) {
      platform::Message(*context.err, context.program)
          << Shown(*plot) << ": cannot be written: " << error;
      return kExitUsage;
    }
  }
  return kExitOk;
}

}  // namespace aiorecords
