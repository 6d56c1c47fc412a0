// One run of aiocheck or aiocheck-sim after its command line
// (aiocheck/check_options.h), around the port access that each program
// brings: the expectations are read, the card is measured, the ports are
// given up, and only then is anything judged, written or drawn. The exit
// statuses are platform/exit_status.h's card_check ones.
#pragma once

#include <optional>

#include "aiocheck/check_options.h"
#include "aiocheck/expect_file.h"
#include "aiocheck/measuring.h"

namespace aiocheck {

// Loads the --expect file, when options name one, into expect, and the
// station's workshop file into options. Returns the exit status when a file
// cannot be used (2), after one line on stderr.
std::optional<int> LoadExpectations(CheckOptions& options, const char* program,
                                    Expectations& expect);

// Refuses report files that cannot take a report (output_file/), measures
// the card through the installed ports, calls release_ports (may be null)
// as soon as the card is left with its outputs at 0, then writes the report
// to stdout (stderr when a report file is "-"), records the check where
// options.store names a store, and writes the report files, each whole or
// not at all. Returns 0 when every check that ran passed, 1 when one failed
// (or, with options.require_complete, a check was left out), else 2
// when a report file was refused or not written, else 4 when the check was
// not recorded; 128 + n after signal n, also one that came while an output
// was blocked.
// clock: what the conversion time is taken with (measuring.h).
int RunCheck(const CheckOptions& options, const Expectations& expect, const char* program,
             void (*release_ports)(), TimingClock clock = {});

}  // namespace aiocheck
