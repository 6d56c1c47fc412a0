// The bench's settings on the command line of every -sim program, one row
// each in the usage. An option wins over its variable:
//   --bench FILE,    VELTRIX_SIM_BENCH=file.toml  the bench to build (see
//                    sim/bench_file/bench_file.h); unset or empty: the
//                    default bench
//   --port-log PATH, VELTRIX_SIM_PORTLOG=path     log every port access there
//                    (sim/recording/port_log.h)
//   --vcd PATH,      VELTRIX_SIM_VCD=path         trace the cards' lines there
//                    (sim/recording/vcd_trace.h)
#pragma once

#include <array>
#include <optional>
#include <string>

#include "platform/command_line.h"

namespace sim {

// The bench's settings given on the command line; unset: the variable's.
struct SimOptions {
  std::optional<std::string> bench;
  std::optional<std::string> port_log;
  std::optional<std::string> vcd;
};

// The three rows, in the order the usage lists them, each filling its
// setting of options when given.
std::array<platform::ValueOption, 3> BenchOptionRows(SimOptions& options);

}  // namespace sim
