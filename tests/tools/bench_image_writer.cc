// Rewrites location 0 of a bench's first card again and again through the
// setup program's EEPROM link, on a virtual clock, until it is killed: the
// card's image is saved after every write, so a kill lands in the middle of
// writes and saves. Usage: bench_image_writer BENCH_FILE FIRST SECOND
// (the two byte values it alternates). Prints "writing" once the image has
// been saved twice; any failure goes to stderr with status 1.
#include <cstdio>
#include <string>

#include "card/card_base.h"
#include "card/eeprom_write.h"
#include "sim/bench_file/bench_file.h"
#include "testing/sim_rig.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s BENCH_FILE FIRST SECOND\n", argv[0]);
    return 2;
  }
  try {
    const sim::BenchFile file = sim::LoadBenchFile(argv[1]);
    test_support::TestRig rig(file.setup);
    std::string failure;
    sim::SaveImagesOnChange(rig.bench, file, &failure);
    const uint8_t values[2] = {static_cast<uint8_t>(std::stoi(argv[2], nullptr, 0)),
                               static_cast<uint8_t>(std::stoi(argv[3], nullptr, 0))};
    card::CardBase = rig.bench.card(0).address();
    card::ControlShadow = 0x80;
    card::SelectCardPorts();
    for (unsigned long n = 0;; ++n) {
      card::EepromWrite(0, values[n % 2]);
      if (!failure.empty()) {
        std::fprintf(stderr, "%s\n", failure.c_str());
        return 1;
      }
      if (n == 1) {
        std::puts("writing");
        std::fflush(stdout);
      }
    }
  } catch (const sim::BenchFileError& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return 1;
  }
}
