// The programs' command line: -h/--help, -V/--version and a program's own
// options that take a value, parsed with getopt_long before the program
// touches anything else (ports, privileges, the terminal). Anything else is
// refused with the usage on standard error and exit status 2.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace platform {

// What --help and --version say about a program.
struct ProgramId {
  std::string_view name;             // as it is called, e.g. "aiotest-sim"
  std::string_view summary;          // what it does, one line
  std::string_view program_version;  // its own version, as its banner shows it
};

// A program's own option: "--name VALUE" or "--name=VALUE" (and "-x VALUE"
// when it has a short name); with no value_name a flag, "--name", whose
// value is set to "" when it is given. The last one given wins.
struct ValueOption {
  const char* name;                   // without the dashes
  const char* value_name;             // for the usage, e.g. "FILE"; nullptr: a flag
  const char* help;                   // one line
  std::optional<std::string>* value;  // set when the option is given
  char short_name = 0;                // e.g. 'a' for "-a"; 0: none
};

// The package version, the same for every program of the package.
std::string_view PackageVersion();

// A number given on the command line: decimal digits with an optional sign,
// nothing else ("016" is 16; "0x10", " 5" and "5k" are no number), within
// 64 bits.
std::optional<int64_t> ParseDecimal(std::string_view text);
// An I/O address: decimal as above, or hexadecimal after "0x" or "0X".
std::optional<int64_t> ParseAddress(std::string_view text);

// The width of the console a usage is read on.
constexpr size_t kUsageColumns = 80;
// Writes text that starts at column (0-based) and ends the line, broken at
// blanks so no line passes kUsageColumns; each further line starts at that
// column. A word too long for the room stands alone on its line.
void WriteWrapped(std::ostream& to, std::string_view text, size_t column);

// The usage and the list of options, as --help writes it.
void WriteUsage(std::ostream& to, const ProgramId& program, std::span<const ValueOption> options);

// Parses argv. Returns nothing when the program is to run; otherwise the exit
// status, after the help or version on out (0) or a refusal with the usage on
// err (2).
std::optional<int> ParseCommandLine(int argc, char* const argv[], const ProgramId& program,
                                    std::span<const ValueOption> options, std::ostream& out,
                                    std::ostream& err);
// The same on standard output and standard error.
std::optional<int> ParseCommandLine(int argc, char* const argv[], const ProgramId& program,
                                    std::span<const ValueOption> options = {});

}  // namespace platform
