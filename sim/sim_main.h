// The start of a -sim program: the program runs on the real terminal against
// the simulated bench instead of the ISA bus.
#pragma once

namespace sim {

// Builds the default bench with wall-clock paced bus cycles, installs its
// ports and runs program on the terminal; returns its exit status (1 when the
// terminal is refused).
int RunSimulated(int (*program)());

}  // namespace sim
