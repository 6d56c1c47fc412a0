// What every subcommand of aiorecords gets: the store named by --records,
// VELTRIX_RECORDS or the default, the streams, and the way to refuse a
// command line.
#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>

#include "records/store.h"

namespace aiorecords {

struct CommandContext {
  const char* program = "aiorecords";
  std::optional<std::string> records;  // --records, as given
  std::ostream* out = nullptr;
  std::ostream* err = nullptr;
  bool out_is_terminal = false;
  // Whether opening a store of an older schema version says it can be
  // migrated (not for the migration itself).
  bool note_older_store = true;
};

// What a command does about a store it names that cannot be opened.
using StoreFailed = std::function<void(const records::Target&, const records::StoreError&)>;

// Opens the store for the command, or says why not on err (one line),
// calls failed (where given) when the store could not be opened, and
// returns null: the caller ends with kExitStore, or kExitUsage when
// *usage_error (a refused --records).
std::unique_ptr<records::Store> OpenStore(CommandContext& context, records::Access access,
                                          bool* usage_error, const StoreFailed& failed = nullptr);

// A check as the user names it to show or report: the store's number, or
// the check's id (a UUID) in any store.
bool IsCheckName(const std::string& operand);
// The store's number of the named check, or none after one line on err:
// *status is then kExitNothing (no such check) or kExitStore.
std::optional<int64_t> NamedCheck(CommandContext& context, records::Store& store,
                                  const std::string& operand, int* status);

// "aiorecords: what" and the hint to -h, on err; returns kExitUsage.
int Refuse(CommandContext& context, const std::string& what);

// A stored text fit for a terminal, as platform::ShownText shows it, so a
// serial number or host name cannot move the cursor, change colours or
// reorder what is shown; keep_line_ends: a text of several lines (a text
// report) keeps its line feeds.
std::string Shown(const std::string& text, bool keep_line_ends = false);

}  // namespace aiorecords
