// The start of a -sim program: the program runs on the real terminal against
// the simulated bench instead of the ISA bus.
//
// The bench, not the program, reads the command line and the environment;
// an option wins over its variable:
//   --bench FILE,    VELTRIX_SIM_BENCH=file.toml  the bench to build (see
//                    sim/bench_file.h); unset or empty: the default bench
//   --port-log PATH, VELTRIX_SIM_PORTLOG=path     log every port access there
//                    (sim/port_log.h)
//   --vcd PATH,      VELTRIX_SIM_VCD=path         trace the cards' lines there
//                    (sim/vcd_trace.h)
#pragma once

#include <optional>
#include <string>

#include "platform/command_line.h"
#include "sim/bench_file/image_lock.h"

namespace sim {

// The bench's settings given on the command line; unset: the variable's.
struct SimOptions {
  std::optional<std::string> bench;
  std::optional<std::string> port_log;
  std::optional<std::string> vcd;
};

// Takes the command line (the options above, --help, --version; anything
// else gives the usage on stderr and 2) before anything else, then runs
// program as RunSimulated(program, images, options) does.
int RunSimulated(int argc, char* const argv[], const platform::ProgramId& id, ImageUse images,
                 int (*program)());

// Builds the bench with wall-clock paced bus cycles, installs its ports and
// runs program on the terminal; returns its exit status. images says whether
// the program writes the cards' memories (it then holds their images alone
// for the run) or only reads them (shared with other readers). A bench that
// cannot be built (also one whose image another run holds) gives one line on
// stderr and 1 before the terminal is looked at; a terminal that is refused
// gives 1; an image or log that could not be written during the run, or a
// log cut at its limit, gives one line on stderr after it and 1.
int RunSimulated(int (*program)(), ImageUse images, const SimOptions& options = {});

// The same bench for a program that needs no terminal and never changes the
// cards' memories: program runs with the bench's ports installed and its
// status is returned; error_status instead when the bench cannot be built or
// a log not written (one line on stderr).
int RunSimulatedWithoutTerminal(int (*program)(), const SimOptions& options, int error_status);

}  // namespace sim
