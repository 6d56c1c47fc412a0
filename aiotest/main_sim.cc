// aiotest on the simulated bench.
#include "aiotest/startup_menu.h"
#include "sim/entry/sim_main.h"

// Hands over the same aiotest::Main that main_hw.cc passes to RunOnTerminal, so both programs
// share the menu code.
int main(int argc, char** argv) {
  return sim::RunSimulated(argc, argv, {"aiotest-sim", aiotest::kSummary, aiotest::kBannerVersion},
                           sim::ImageUse::kRead, aiotest::Main);
}
