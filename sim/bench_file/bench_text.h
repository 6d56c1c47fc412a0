// A bench file's text before it is parsed, and pieces of it in messages. The
// file comes from whoever named it to the -sim program, so it is read without
// trusting it: only a regular file (a FIFO or a device is refused without
// blocking on it), at most kMaxBenchBytes, and keys, tables and arrays that
// nest deeper than kMaxNesting are refused before the TOML parser, which
// recurses on them, sees them.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace sim {

inline constexpr size_t kMaxBenchBytes = 1024 * 1024;
inline constexpr int kMaxNesting = 32;

// The file's text. Throws BenchFileError: "<path>: <what>".
std::string ReadBenchText(const std::string& path);

// Throws BenchFileError "<path>:<line>: ..." at the first place where the
// text nests deeper than kMaxNesting levels: the parts of the current table
// header, of a dotted key and the open arrays and inline tables together.
void CheckNesting(std::string_view text, const std::string& path);

// Text for a one-line message: control bytes as \xNN, and cut with "..."
// after at most limit bytes of s (never inside a UTF-8 character).
std::string ShownText(std::string_view s, size_t limit);

}  // namespace sim
