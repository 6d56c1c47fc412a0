// What an output option names, judged before a program does its work, so a
// check is not run for a file that could never take its result: "-" is
// standard output, /dev/null discards, anything else is a regular file that
// is replaced whole (output_file.h).
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

struct stat;

namespace output_file {

inline constexpr std::string_view kStandardOutput = "-";
inline constexpr std::string_view kDiscard = "/dev/null";

// Why path cannot take an output, or "" when it can. Refused: a FIFO (it
// waits for a reader), a socket, a device other than /dev/null, a folder and
// a symbolic link (an output is never written through one). Only looks
// (lstat); a missing file passes.
// A symbolic link on the way to its folder is followed only where no other
// user can change it (output_folder.h).
std::string RefusalAtStart(const std::string& path);

// Why an existing entry (as lstat sees it) cannot take an output, or "".
std::string RefusalOfEntry(const struct stat& entry);

struct NamedOutput {
  std::string_view option;  // "--json"
  std::string_view path;    // empty: not given
};

// The first refusal among the outputs given, as "--json x: why", or "".
// At most one of them may be "-", since standard output then holds that
// output alone.
std::string RefusalOfOutputs(std::initializer_list<NamedOutput> outputs);

// True when one of the outputs given is "-".
bool AnyToStandardOutput(std::initializer_list<NamedOutput> outputs);

}  // namespace output_file
