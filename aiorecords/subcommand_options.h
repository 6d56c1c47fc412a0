// A subcommand's options, read with getopt_long: --records TARGET with the
// command's own, and the filters that list and export share.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "aiorecords/command_context.h"
#include "records/queries.h"

namespace aiorecords {

struct SubcommandOption {
  const char* name;
  bool takes_value;
  // Takes the value; returns the reason it is refused, or "".
  std::function<std::string(const std::string& value)> take;
};

// Parses argv (argv[0] the command) into context.records and the options;
// the operands that remain go to operands. Returns "" or the refusal.
std::string ParseSubcommand(CommandContext& context, int argc, char** argv,
                            const std::vector<SubcommandOption>& options,
                            std::vector<std::string>& operands);

// --serial, --station, --since, --until, --verdict, --limit and the kinds
// below into filter.
std::vector<SubcommandOption> FilterOptions(records::ListFilter& filter);

// Which checks by their card: --simulated (of simulated cards only), --real
// (of real ones only), --all (both). The command sets the default first.
std::vector<SubcommandOption> KindOptions(std::optional<bool>& simulated);

}  // namespace aiorecords
