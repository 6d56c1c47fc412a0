// aiorecords list: one line a check, newest first, in aligned columns: its
// order and customer where given, and marks for a simulated card, a check
// not complete and figures marginal.
#include <algorithm>
#include <array>
#include <cstdio>
#include <ostream>
#include <vector>

#include "aiorecords/aligned_columns.h"
#include "aiorecords/check_marks.h"
#include "aiorecords/commands.h"
#include "aiorecords/exit_status.h"
#include "aiorecords/subcommand_options.h"
#include "platform/message.h"
#include "platform/shown_text.h"
#include "platform/utc_time.h"

namespace aiorecords {

namespace {

std::string AddressText(const std::optional<int64_t>& address) {
  if (!address) return "-";
  char text[24];
  std::snprintf(text, sizeof text, "0x%llX", static_cast<unsigned long long>(*address));
  return text;
}

// An order or a customer as a column holds it: cut so that the line stays
// readable, "-" where none was given.
std::string Term(const std::optional<std::string>& text) {
  constexpr size_t kMostShown = 24;  // bytes, then "..."
  return text && !text->empty() ? platform::ShownText(*text, kMostShown) : "-";
}

}  // namespace

int RunList(CommandContext& context, int argc, char** argv) {
  records::ListFilter filter;
  filter.simulated = false;  // training runs only when asked for
  std::vector<std::string> operands;
  const std::string refusal = ParseSubcommand(context, argc, argv, FilterOptions(filter), operands);
  if (!refusal.empty()) return Refuse(context, refusal);
  if (!operands.empty()) return Refuse(context, "list takes no operand: " + operands[0]);
  bool usage = false;
  const auto store = OpenStore(context, records::Access::kRead, &usage);
  if (!store) return usage ? kExitUsage : kExitStore;
  std::vector<records::CheckSummary> checks;
  try {
    checks = records::ListChecks(*store, filter);
  } catch (const records::StoreError& error) {
    platform::Message(*context.err, context.program)
        << "the store " << store->target().shown << " " << error.what();
    return kExitStore;
  }
  // Aligned columns: each as wide as its widest cell, in characters.
  constexpr size_t kColumns = 11;  // the last: the marks
  std::vector<std::array<std::string, kColumns>> rows;
  rows.reserve(checks.size());
  for (const records::CheckSummary& c : checks) {
    std::string marks = c.simulated ? "(simulated)" : "";
    if (const std::string more = VerdictMarks(c.terms.complete, c.terms.marginal); !more.empty()) {
      marks += (marks.empty() ? "" : " ") + more;
    }
    rows.push_back({std::to_string(c.id), platform::FormatLocal(c.started_us), Shown(c.station),
                    Shown(c.operator_name.empty() ? "-" : c.operator_name),
                    c.serial ? Shown(*c.serial) : "-", AddressText(c.address), c.verdict, c.failing,
                    Term(c.terms.order), Term(c.terms.customer), marks});
  }
  WriteAligned(*context.out, rows);
  if (checks.empty()) {
    platform::Message(*context.err, context.program) << "no check matches";
    return kExitNothing;
  }
  return kExitOk;
}

}  // namespace aiorecords
