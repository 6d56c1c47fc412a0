// A bench described in a TOML file, for the -sim programs:
//
//   [bus]
//   cycle_ns = 1000          # time of one port access; 0: as fast as the host
//   seed = 0                 # of the noise and the open inputs: runs repeat
//
//   [[card]]                 # one table per card, in bus order
//   eeprom = "card1.bin"     # image of the card's memory, beside the bench
//   address = 0x300          # programs location 0 when the image is created
//   serial = "VX0001"        # programs locations 1..6 likewise
//   jumper = false           # true: the card answers at 0x200
//   range = "unipolar"       # or "bipolar"
//   inputs = [ ... ]         # sixteen voltages, input 1 first, or signals:
//                            # { sine = { volts = 1, offset = 2.5, hz = 0.5 } }
//                            # (also triangle, square), within the range
//   dac_to_input = 16        # the input wired to the D/A output, 0: none
//   digital_inputs = "loopback"   # or a fixed byte 0..255
//   eeprom_faulty = false    # true: the memory ignores writes and erases
//   noise_lsb = 0            # the converter's noise, in codes
//   [card.faults]            # faults of this card, none by default:
//   digital_output_stuck = [[bit, level], ...]   # bits 0..7
//   digital_input_stuck = [[bit, level], ...]
//   digital_shorted = [[bit_a, bit_b], ...]      # read as their AND
//   dac_bit_stuck = [[bit, level], ...]          # bits 0..11
//   input_open = [n, ...]                        # inputs 1..16 float
//   inputs_shorted = [[n, m], ...]               # both read their mean
//   comparator_offset_lsb = 0                    # every reading shifted
//   trial_bit_stuck = [[bit, level], ...]        # bits 0..11
//
//   [logs]
//   limit_bytes = 1073741824 # the port log and the trace each stop there
//
//   [trace]
//   signals = ["memory"]     # and/or "registers" (sim/vcd_trace.h)
//
// A new memory is erased (64 x 0xFF); address and serial program their
// locations of it, so a card given neither starts erased and answers at
// 0x3F8. Every other key left out takes the default bench card's value (a
// bipolar card's default inputs are those voltages less 2.5 V). A card
// without eeprom keeps its memory for the run only.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "sim/bench_file/image_lock.h"
#include "sim/model/bench.h"
#include "sim/recording/log_file.h"
#include "sim/recording/vcd_trace.h"
#include "toml_file/file_error.h"

namespace sim {

// A bench that cannot be used. what() is one line naming the file, the line
// and the key: "bench.toml:7: card[2].address: 0x3f9 is not a multiple of 8".
using BenchFileError = toml_file::FileError;

struct BenchFile {
  BenchSetup setup;
  // Per card: the image file, empty for a memory kept for the run only.
  std::vector<std::filesystem::path> images;
  // Per card: the image as the bench names it, for messages.
  std::vector<std::string> image_names;
  // What the port log and the trace of a run may each grow to.
  uint64_t log_limit_bytes = LogFile::kDefaultLimit;
  // The groups of variables the trace carries.
  TraceSignals trace_signals;
  // How the run uses the images, and its locks on them, held as long as
  // this lives.
  ImageUse use = ImageUse::kWrite;
  std::vector<ImageLock> locks;
};

// Reads and checks the bench file, locks the images for use (a run that
// cannot get a lock fails: "bench.toml:2: card[1].eeprom: card.bin is in use
// by process 4242 (aiosetup-sim)"), then creates the images that do not
// exist yet. Existing images give the cards their memory. Throws
// BenchFileError.
BenchFile LoadBenchFile(const std::string& path, ImageUse use = ImageUse::kWrite);

// Keeps every card with an image file saving its memory there after each
// change, for a run that writes the images (a reader never saves them); the
// first failure goes to *first_failure.
void SaveImagesOnChange(Bench& bench, const BenchFile& file, std::string* first_failure);

}  // namespace sim
