// What a test plug promises and what the card must meet, from the --expect
// file (TOML):
//
//   inputs = [0.000, 0.500, ...]   # sixteen volts, input 1 first; the
//                                  # D/A-wired input's entry is ignored
//   tolerance = 0.010              # volts either side
//   conversions_per_code = 1       # conversions averaged per D/A code
//   [limits]
//   offset_codes = 4.0             # D/A to input, best-fit line at code 0
//   gain_percent = 0.5             # its slope against 1
//   inl_codes = 2.0
//   dnl_codes = 1.0
//   noise_codes = 1.5              # the converter's noise, one standard deviation
//   conversion_time_percent = 20   # against 39 bus cycles
//   bus_cycle_us = 1.0             # the bus cycle the nominal assumes
//   decision = "simple"            # or "guarded" (DecisionRule)
//
// Every key may be left out; without inputs the readings are listed, not
// judged.
#pragma once

#include <array>
#include <optional>
#include <string>

#include "toml_file/file_error.h"

namespace aiocheck {

// How a figure measured near its limit is decided: by its value (simple
// acceptance), or failed wherever its uncertainty interval reaches over the
// limit (guarded acceptance).
enum class DecisionRule { kSimple, kGuarded };

struct Limits {
  double offset_codes = 4.0;
  double gain_percent = 0.5;
  double inl_codes = 2.0;
  double dnl_codes = 1.0;
  double noise_codes = 1.5;
  double conversion_time_percent = 20.0;
  double bus_cycle_us = 1.0;
  DecisionRule decision = DecisionRule::kSimple;
};

struct Expectations {
  std::optional<std::array<double, 16>> inputs;
  double tolerance = 0.010;
  int conversions_per_code = 1;
  Limits limits;
  // The file the expectations came from, so a report can name them: its
  // name as given, its SHA-256 digest, and the test plug it is for (the
  // optional key plug); all empty without --expect.
  std::string file, file_sha256, plug;
};

// A measured figure meets its limit: its size is at most the limit, with
// room for the residue of floating-point arithmetic, the same for either sign.
inline bool WithinLimit(double value, double limit) {
  constexpr double kResidue = 1e-6;
  return (value < 0 ? -value : value) <= limit + kResidue;
}

// One line: "file:line: key: what".
using ExpectFileError = toml_file::FileError;

// Reads the file with the guards of toml_file/guarded_read.h (a regular file
// of at most 1 MiB, nested at most 32 levels deep). Throws ExpectFileError.
Expectations LoadExpectFile(const std::string& path);

}  // namespace aiocheck
