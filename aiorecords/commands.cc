#include "aiorecords/commands.h"

namespace aiorecords {
namespace {

constexpr Command kCommands[] = {
    {"list",
     "[--serial S] [--station H] [--since DATE] [--until DATE] [--verdict pass|fail] [--limit N]",
     "the checks, newest first, one line each", RunList},
    {"show", "ID", "a check's report as aiocheck printed it", RunShow},
    {"history", "SERIAL [--plot FILE.svg]",
     "every check of a card, its figures and their drift (drawn over time with --plot)",
     RunHistory},
    {"export", "[the list filters] --json | --csv", "the checks for other tools, oldest first",
     RunExport},
    {"import", "FILE.json...", "reports aiocheck --json wrote while the store was out of reach",
     RunImport},
};

}  // namespace

std::span<const Command> Commands() {
  return kCommands;
}

}  // namespace aiorecords
