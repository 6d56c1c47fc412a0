// aiorecords list: one line a check, newest first.
#include <ostream>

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
  std::ostream& out = *context.out;
  for (const records::CheckSummary& c : checks) {
    out << c.id << "  " << platform::FormatLocal(c.started_us) << "  " << Shown(c.station) << "  "
        << Shown(c.operator_name.empty() ? "-" : c.operator_name) << "  "
        << (c.serial ? Shown(*c.serial) : "-") << "  " << AddressText(c.address) << "  "
        << c.verdict << (c.failing.empty() ? "" : "  " + c.failing) << "\n";
  }
  if (checks.empty()) {
    platform::Message(*context.err, context.program) << "no check matches";
    return kExitNothing;
  }
  return kExitOk;
}

}  // namespace aiorecords
