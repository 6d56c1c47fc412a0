// The start of a -sim program: the program runs on the real terminal against
// the simulated bench instead of the ISA bus. The bench, not the program,
// reads the command line's bench options (sim/entry/bench_options.h) and the
// environment.
#pragma once

#include "platform/command_line.h"
#include "sim/bench_file/image_lock.h"
#include "sim/entry/bench_options.h"

namespace sim {

// Takes the command line (the bench options, --help, --version; anything
// else gives the usage on stderr and 2) before anything else, then runs
// program as RunSimulated(program, images, options) does.
int RunSimulated(int argc, char* const argv[], const platform::ProgramId& id, ImageUse images,
                 int (*program)());

// Builds the bench with wall-clock paced bus cycles, installs its ports and
// runs program on the terminal; returns its exit status. images says whether
// the program writes the cards' memories (it then holds their images alone
// for the run) or only reads them (shared with other readers). A bench that
// cannot be built (also one whose image another run holds) gives one line on
// stderr and 1 (exit_status::terminal_program::kFailed) before the terminal
// is looked at; a terminal that is refused gives 1; an image or log that
// could not be written during the run, or a log cut at its limit, gives one
// line on stderr after it and 1.
int RunSimulated(int (*program)(), ImageUse images, const SimOptions& options = {});

// The same bench for a program that needs no terminal and never changes the
// cards' memories: program runs with the bench's ports installed and its
// status is returned; error_status instead when the bench cannot be built or
// a log not written (one line on stderr).
int RunSimulatedWithoutTerminal(int (*program)(), const SimOptions& options, int error_status);

}  // namespace sim
