// The command line of aiocheck and aiocheck-sim, read with getopt_long before
// anything else happens: no port, privilege, file or terminal is touched.
#pragma once

#include <cstdint>
#include <string>

namespace aiocheck {

struct CheckOptions {
  uint16_t address = 0x200;
  bool unipolar = true;
  // The input (1..16) the test plug wires to the D/A output; 0 for none.
  int dac_input = 16;
  bool digital_loopback = true;
  std::string expect_path;
  std::string json_path;
  std::string plot_path;
  // aiocheck-sim only: the bench file, port log and trace (empty: the
  // environment variable decides).
  std::string bench_path;
  std::string port_log_path;
  std::string vcd_path;
};

enum class ParseOutcome { kRun, kHelp, kVersion, kUsageError };

struct ParseResult {
  ParseOutcome outcome;
  std::string message;  // the usage error, one line
};

// simulated adds the bench options. Leaves options as given on error.
ParseResult ParseCommandLine(int argc, char** argv, bool simulated, CheckOptions& options);

// The usage text for --help and after a usage error.
std::string Usage(const char* program, bool simulated);

// True for the addresses a card can be checked at: the sixteen slots the
// setup program scans and the eight the test program offers.
bool IsCardAddress(uint16_t address);

}  // namespace aiocheck
