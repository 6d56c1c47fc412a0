// aiotest on the simulated bench.
#include "aiotest/startup_menu.h"
#include "sim/sim_main.h"

int main() {
  return sim::RunSimulated(aiotest::Main, sim::ImageUse::kRead);
}
