// aiosetup on the simulated bench.
#include "aiosetup/setup_dialog.h"
#include "sim/entry/sim_main.h"

// The dialog is handed over as a function, so the same Main serves the bench and the real bus.
int main(int argc, char** argv) {
  return sim::RunSimulated(argc, argv,
                           {"aiosetup-sim", aiosetup::kSummary, aiosetup::kBannerVersion},
                           sim::ImageUse::kWrite, aiosetup::Main);
}
