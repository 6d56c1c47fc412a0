// aiorecords list: one line a check, newest first, in aligned columns.
#include <algorithm>
#include <array>
#include <cstdio>
#include <ostream>
#include <vector>

#include "aiorecords/commands.h"
#include "aiorecords/exit_status.h"
#include "aiorecords/subcommand_options.h"
#include "platform/message.h"
#include "platform/utc_time.h"

namespace aiorecords {

namespace {

// The characters of a UTF-8 text, as a terminal gives each a cell (the
// text is shown escaped, so it holds no control).
size_t Characters(const std::string& text) {
  size_t count = 0;
  for (const char c : text) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
  return count;
}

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
  std::array<size_t, kColumns> width{};
  for (const records::CheckSummary& c : checks) {
    rows.push_back({std::to_string(c.id), platform::FormatLocal(c.started_us), Shown(c.station),
                    Shown(c.operator_name.empty() ? "-" : c.operator_name),
                    c.serial ? Shown(*c.serial) : "-", AddressText(c.address), c.verdict, c.failing,
                    c.simulated ? "(simulated)" : ""});
    for (size_t i = 0; i < kColumns; ++i) width[i] = std::max(width[i], Characters(rows.back()[i]));
  }
  std::ostream& out = *context.out;
  for (const auto& row : rows) {
    std::string line;
    for (size_t i = 0; i < kColumns; ++i) {
      if (i > 0) line += "  ";
      line += row[i];
      line.append(width[i] - Characters(row[i]), ' ');
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    out << line << "\n";
  }
  if (checks.empty()) {
    platform::Message(*context.err, context.program) << "no check matches";
    return kExitNothing;
  }
  return kExitOk;
}

}  // namespace aiorecords
