// aiorecords list: one line a check, newest first, in aligned columns.
#include <algorithm>
#include <array>
#include <cstdio>
#include <ostream>
#include <vector>

#include "aiorecords/aligned_columns.h"
#include "aiorecords/commands.h"
#include "aiorecords/exit_status.h"
#include "aiorecords/subcommand_options.h"
#include "platform/message.h"
#include "platform/utc_time.h"

namespace aiorecords {

namespace {

std::string AddressText(const std::optional<int64_t>& address) {
  if (!address) return "-";
  char text[24];
  std::snprintf(text, sizeof text, "0x%llX", static_cast<unsigned long long>(*address));
  return text;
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
  constexpr size_t kColumns = 9;  // the last: "(simulated)" for a simulated card
  std::vector<std::array<std::string, kColumns>> rows;
  rows.reserve(checks.size());
  for (const records::CheckSummary& c : checks) {
    rows.push_back({std::to_string(c.id), platform::FormatLocal(c.started_us), Shown(c.station),
                    Shown(c.operator_name.empty() ? "-" : c.operator_name),
                    c.serial ? Shown(*c.serial) : "-", AddressText(c.address), c.verdict, c.failing,
                    c.simulated ? "(simulated)" : ""});
  }
  WriteAligned(*context.out, rows);
  if (checks.empty()) {
    platform::Message(*context.err, context.program) << "no check matches";
    return kExitNothing;
  }
  return kExitOk;
}

}  // namespace aiorecords
