#include "aiorecords/commands.h"

namespace aiorecords {
namespace {

constexpr Command kCommands[] = {
    {"list",
     "[--serial S] [--station H] [--since DATE] [--until DATE] [--verdict pass|fail] [--limit N] "
     "[--simulated|--real|--all]",
     "the checks, newest first, one line each (real cards' only, unless --simulated or --all)",
     RunList},
    {"show", "ID|UUID", "a check's report as aiocheck printed it", RunShow},
    {"history", "SERIAL [--plot FILE.svg] [--html FILE] [--simulated|--real|--all]",
     "every check of a card, its figures and their drift (drawn over time with --plot; as a "
     "page with --html; real cards' only, unless --simulated or --all)",
     RunHistory},
    {"export", "[the list filters] --json | --csv", "the checks for other tools, oldest first",
     RunExport},
    {"report", "ID|UUID [--html FILE]",
     "a check's service report as a page to print (HTML; to standard output without --html)",
     RunReport},
    {"sheet", "[--since DAY] [--until DAY] [--station NAME] [--simulated|--all] [--html FILE]",
     "a span's checks (today's by default), their verdicts, the cards drifting and the counts "
     "per verdict and station (as a page with --html)",
     RunSheet},
    {"redact", "ID|UUID",
     "blank a check's customer and note, in its columns and its stored report, and record who "
     "did it and when (by the store's owner)",
     RunRedact},
    {"import", "FILE.json...", "reports aiocheck --json wrote while the store was out of reach",
     RunImport},
    {"migrate", "",
     "bring the store to this version's schema (by its owner, once every station runs this "
     "version)",
     RunMigrate},
    {"sync", "",
     "send the checks aiocheck kept while the store was out of reach, oldest first, and list "
     "what could not be sent and why",
     RunSync},
};

}  // namespace

std::span<const Command> Commands() {
  return kCommands;
}

}  // namespace aiorecords
