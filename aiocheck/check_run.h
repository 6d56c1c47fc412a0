// One run of aiocheck or aiocheck-sim from its command line to its exit
// status, around the port access that each program brings: the command line
// and the expectations are read before the ports are reached, the card is
// measured, the ports are given up, and only then is anything judged,
// written or drawn.
#pragma once

#include <optional>

#include "aiocheck/check_options.h"
#include "aiocheck/expect_file.h"
#include "aiocheck/measuring.h"

namespace aiocheck {

// Exit statuses besides 128 + a signal.
inline constexpr int kExitPass = 0;
inline constexpr int kExitFail = 1;
inline constexpr int kExitUsage = 2;  // also a bench or file error
inline constexpr int kExitNoPorts = 3;

// Parses the command line into options and loads the --expect file. Returns
// the exit status when the program is not to run: after --help or --version
// (0), or after one line and the usage hint on stderr (2).
std::optional<int> PrepareRun(int argc, char** argv, bool simulated, CheckOptions& options,
                              Expectations& expect);

// Refuses report files that cannot take a report (output_file/), measures
// the card through the installed ports, calls release_ports (may be null)
// as soon as the card is left with its outputs at 0, then writes the report
// to stdout (stderr when a report file is "-") and the report files, each
// whole or not at all. Returns 0 when every check passed, 1 when one
// failed, else 2 when a report file was refused or not written; 128 + n
// after signal n, also one that came while an output was blocked.
// clock: the monotonic clock the conversion time is taken on.
int RunCheck(const CheckOptions& options, const Expectations& expect, const char* program,
             void (*release_ports)(), ClockNs clock = platform::NowNs);

}  // namespace aiocheck
