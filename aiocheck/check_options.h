// The command line of aiocheck and aiocheck-sim, read with the programs'
// shared parser before anything else happens: no port, privilege, file or
// terminal is touched.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <span>
#include <string>

#include "check_report/report.h"
#include "platform/command_line.h"
#include "records/target.h"

namespace aiocheck {

struct CheckOptions {
  uint16_t address = 0x200;
  bool unipolar = true;
  // The input (1..16) the test plug wires to the D/A output; 0 for none.
  int dac_input = 16;
  bool digital_loopback = true;
  std::string expect_path;
  // A run that left a check out or unjudged fails (status 1) even where
  // what ran passed.
  bool require_complete = false;
  // The report files; "-" is standard output (at most one of them).
  std::string json_path;
  std::string plot_path;
  std::string html_path;
  // Where the check is recorded: --records, else (the real aiocheck only)
  // VELTRIX_RECORDS, else the default store; none with --no-record, and
  // aiocheck-sim records only with --records, so training runs never land
  // in a workshop's records, even on a station whose variable names them.
  std::optional<records::Target> store;
  // The card is the simulated bench's (aiocheck-sim): the report and the
  // record say so.
  bool simulated = false;
  // What the check is for, taken into its report: --order, --customer
  // (a reference, which the store's owner can blank later) and --note.
  std::optional<std::string> order, customer, note;
  // The station's workshop file (workshop_file.h), loaded before the card
  // is touched.
  std::optional<check_report::Workshop> workshop;
};

// bench_rows: aiocheck-sim's bench options, the rows every -sim program
// shares (sim/entry/bench_options.h), which fill their own settings; none
// for aiocheck. Returns the exit status when the program is not to run: 0
// after the help or version on out, 2 after one line and the usage on err;
// options are then left as given.
std::optional<int> ParseCommandLine(int argc, char** argv,
                                    std::span<const platform::ValueOption> bench_rows,
                                    CheckOptions& options, std::ostream& out, std::ostream& err);

// True for the addresses a card can be checked at: the sixteen slots the
// setup program scans and the eight the test program offers.
bool IsCardAddress(uint16_t address);

}  // namespace aiocheck
