#include "sim/entry/bench_options.h"

namespace sim {

std::array<platform::ValueOption, 3> BenchOptionRows(SimOptions& options) {
  return {{
      {"bench", "FILE", "the bench to build (as VELTRIX_SIM_BENCH)", &options.bench},
      {"port-log", "FILE", "log every port access to FILE (as VELTRIX_SIM_PORTLOG)",
       &options.port_log},
      {"vcd", "FILE", "trace the cards' lines to FILE (as VELTRIX_SIM_VCD)", &options.vcd},
  }};
}

}  // namespace sim
