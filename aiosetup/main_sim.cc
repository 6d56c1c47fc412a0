// aiosetup on the simulated bench.
#include "aiosetup/setup_dialog.h"
#include "sim/sim_main.h"

int main() {
  return sim::RunSimulated(aiosetup::Main, sim::ImageUse::kWrite);
}
